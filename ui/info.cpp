#include "info.h"

#include "app_icon.h"
#include "colours.h"
#include "module1.h"
#include "twips.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace corvane {

namespace {

constexpr char Credit[] = "Written for the Corvane ground station crew";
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
    resize(Px(6135), Px(3060));

    QLabel* title = label("Label1", QStringLiteral("Corvane Telemetry Decoder"), 120, 120, 4695, 375);
    QFont big = title->font();
    big.setPointSizeF(13.5);
    title->setFont(big);
    label("Label3", QLatin1String(Credit), 120, 600, 3015, 255);
    QLabel* call = label("Label8", QLatin1String(CallSign), 120, 960, 735, 255);
    QFont bold = call->font();
    bold.setBold(true);
    call->setFont(bold);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(TwipRect(120, 1320, 3375, 615));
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

    // The places are those of a narrow 8-point system font. With a wider font every text keeps
    // its place and grows to show whole, and the picture moves right to make room.
    int textRight = 0;
    for (QLabel* l : findChildren<QLabel*>()) {
        if (l->width() < l->sizeHint().width()) l->resize(l->sizeHint().width(), l->height());
        textRight = std::max(textRight, l->mapTo(this, QPoint(l->width(), 0)).x());
    }
    // The addresses stay clear of their captions.
    const int captionsRight = std::max(findChild<QLabel*>(QStringLiteral("Label6"))->geometry().right(),
                                       findChild<QLabel*>(QStringLiteral("Label7"))->geometry().right());
    for (const char* name : {"Label4", "Label5"}) {
        QLabel* link = findChild<QLabel*>(QLatin1String(name));
        link->move(std::max(link->x(), captionsRight + Px(90)), link->y());
        textRight = std::max(textRight, link->geometry().right());
    }
    auto* version = frame->findChild<QLabel*>(QStringLiteral("Label2"));
    frame->resize(std::max(frame->width(), version->geometry().right() + Px(120)), frame->height());
    version->resize(frame->width() - 2 * version->x(), version->height()); // still centred in it
    textRight = std::max(textRight, frame->geometry().right());

    QLabel* image = label("Image1", QString(), 3720, 120, 2310, 2850);
    image->move(std::max(image->x(), textRight + Px(120)), image->y());
    image->setFrameShape(QFrame::Box);
    image->setPixmap(Picture(image->contentsRect().size(), devicePixelRatioF()));
    resize(std::max(width(), image->geometry().right() + Px(120)),
           std::max(height(), image->geometry().bottom() + Px(120)));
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
