/*
 * Builds the about box. The constructor makes each label through label(), which parents it to the
 * dialog and gives it an object name. It then places the labels in a grid, finding some again by
 * name and using the returned pointers for the rest. The picture comes from an SVG resource, drawn
 * into a pixmap at the screen's device pixel ratio so it stays sharp on high-density displays.
 * VersionLine is static, so the same text can be built without a dialog.
 */
#include "info.h"

#include "app_icon.h"
#include "colours.h"
#include "corvane_identity.h"
#include "fonts.h"
#include "module1.h"
#include "plain_frame.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr QSize PictureSize(154, 190); // 2310 x 2850 twips
constexpr int Margin = 8;
constexpr int RowGap = 7;

// The pixmap has size * ratio physical pixels and carries the ratio, so it shows at size logical
// pixels: at ratio 2, a 100x100 size gives a 200x200 pixmap. The transparent fill lets the label's
// background show wherever the SVG paints nothing.
QPixmap Picture(QSize size, qreal ratio) {
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/pixmaps/corvane-satellite.svg"));
    QPainter painter(&pixmap);
    // The SVG is stretched to fill the whole target rectangle, whatever its own aspect.
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace

Info::Info(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Info"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowIcon(ApplicationIcon());
    // The dialog fills its own background from the palette's Window role, which is set just below.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colours::Window);
    setPalette(p);
    setFont(fonts::AboutText());

    // Label1, Label3 and Label8 are not kept in variables; the grid below finds them again by
    // these object names.
    label("Label1", QStringLiteral("Corvane Telemetry Decoder"))->setFont(fonts::Title());
    label("Label3", QLatin1String(identity::Credit));
    label("Label8", QLatin1String(identity::CallSign))->setFont(fonts::AboutText(true));
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    KeepWindowColourInside(frame);
    auto* version = new QLabel(VersionLine(), frame);
    version->setObjectName(QStringLiteral("Label2"));
    version->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(frame))->addWidget(version);
    QLabel* homepage = label("Label4", QLatin1String(identity::Homepage));
    QLabel* email = label("Label5", QLatin1String(identity::EMail));
    // The homepage and e-mail lines only look like links: blue and underlined, but with no link
    // behaviour.
    for (QLabel* link : {homepage, email}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        QPalette lp = link->palette();
        lp.setColor(QPalette::WindowText, QColor(0, 0, 255));
        link->setPalette(lp);
        link->setTextInteractionFlags(Qt::TextSelectableByMouse); // plain text that can be copied
    }
    QLabel* image = label("Image1", QString());
    image->setFrameShape(QFrame::Box);
    image->setFixedSize(PictureSize);
    // This must follow setFrameShape and setFixedSize, because contentsRect is the fixed size less
    // the box frame, and the picture is drawn to exactly that size.
    image->setPixmap(Picture(image->contentsRect().size(), devicePixelRatioF()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(Margin, Margin, Margin, Margin);
    grid->setHorizontalSpacing(RowGap);
    grid->setVerticalSpacing(RowGap);
    // findChild searches by object name, so each name given to label() has to stay unique among
    // the dialog's children.
    grid->addWidget(findChild<QLabel*>(QStringLiteral("Label1")), 0, 0, 1, 2);
    grid->addWidget(findChild<QLabel*>(QStringLiteral("Label3")), 1, 0, 1, 2);
    grid->addWidget(findChild<QLabel*>(QStringLiteral("Label8")), 2, 0, 1, 2);
    grid->addWidget(frame, 3, 0, 1, 2);
    grid->addWidget(label("Label6", QStringLiteral("Homepage:")), 4, 0);
    grid->addWidget(homepage, 4, 1);
    grid->addWidget(label("Label7", QStringLiteral("e-mail:")), 5, 0);
    grid->addWidget(email, 5, 1);
    // The empty row 6 takes any extra height, so the text rows keep to the top.
    grid->setRowStretch(6, 1);
    // The picture spans rows 0 to 6 of the third column, beside all the text.
    grid->addWidget(image, 0, 2, 7, 1, Qt::AlignTop);
    grid->addWidget(buttons, 7, 0, 1, 3);
    // As the default button, OK is pressed by Enter.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
}

QString Info::VersionLine() {
    return QStringLiteral("Version %1    (%2)").arg(QLatin1String(AppVersion), QLatin1String(AppVersionDate));
}

// The label is parented to the dialog, which deletes it when the dialog is destroyed.
QLabel* Info::label(const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace corvane
