#include "app_icon.h"

namespace corvane {

QIcon ApplicationIcon() {
    QIcon icon(QStringLiteral(":/icons/scalable/apps/corvane-telemetry.svg"));
    // Without the toolkit's SVG support the same drawing comes from its PNG renderings.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/corvane-telemetry.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace corvane
