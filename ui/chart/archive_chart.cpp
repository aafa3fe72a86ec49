#include "archive_chart.h"

namespace corvane {

ArchiveChartSlice ReadArchiveChart(ArchiveView& view, const ArchiveChartRequest& request) {
    (void)view;
    ArchiveChartSlice slice;
    slice.serial = request.serial;
    slice.failure = QStringLiteral("not read yet");
    return slice;
}

} // namespace corvane
