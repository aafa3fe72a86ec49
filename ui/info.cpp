#include "info.h"

#include "app_icon.h"
#include "colours.h"
#include "fonts.h"
#include "module1.h"
#include "plain_frame.h"
#include "twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace corvane {

namespace {

constexpr char Credit[] = "For the Corvane ground stations";
constexpr char CallSign[] = "N0CALL";
constexpr char Homepage[] = "www.example.org";
constexpr char EMail[] = "n0call@example.org";

QPixmap Picture(QSize size, qreal ratio) {
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/pixmaps/corvane-satellite.svg"));
    QPainter painter(&pixmap);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace

Info::Info(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(ApplicationIcon());
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colours::Window);
    setPalette(p);
    setFont(fonts::AboutText());
    resize(Px(6135), Px(3060));

    label("Label1", QStringLiteral("Corvane Telemetry Decoder"), 120, 120, 4695, 375)
        ->setFont(fonts::Title());
    label("Label3", QLatin1String(Credit), 120, 600, 3015, 255);
    label("Label8", QLatin1String(CallSign), 120, 960, 735, 255)->setFont(fonts::AboutText(true));

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(TwipRect(120, 1320, 3375, 615));
    KeepWindowColourInside(frame);
    label("Label2", VersionLine(), 120, 240, 3135, 255, frame)->setAlignment(Qt::AlignCenter);

    label("Label6", QStringLiteral("Homepage:"), 120, 2160, 855, 255);
    label("Label7", QStringLiteral("e-mail:"), 120, 2400, 615, 255);
    for (QLabel* link : {label("Label4", QLatin1String(Homepage), 1080, 2160, 1815, 255),
                         label("Label5", QLatin1String(EMail), 1080, 2400, 1815, 255)}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        QPalette lp = link->palette();
        lp.setColor(QPalette::WindowText, QColor(0, 0, 255));
        link->setPalette(lp);
    }

    QLabel* image = label("Image1", QString(), 3720, 120, 2310, 2850);
    image->setFrameShape(QFrame::Box);
    image->setPixmap(Picture(image->contentsRect().size(), devicePixelRatioF()));
}

QString Info::VersionLine() {
    return QStringLiteral("Version %1    (%2)").arg(QLatin1String(AppVersion), QLatin1String(AppVersionDate));
}

QLabel* Info::label(const char* name, const QString& text, int x, int y, int width, int height,
                    QWidget* parent) {
    auto* l = new QLabel(text, parent ? parent : this);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(TwipRect(x, y, width, height));
    return l;
}

} // namespace corvane
