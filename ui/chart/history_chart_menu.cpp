// The history chart's context menu: the whole log, the axis of frames or of time, and images.
#include "history_chart.h"

#include "chart_overlay.h"
#include "chart_view.h"
#include "colours.h"
#include "fonts.h"
#include "text_forms.h"

#include <QActionGroup>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Each filter text is both offered to the dialog and compared with the one the dialog reports as
// chosen, so the two uses must keep the same string.
constexpr char PngFilter[] = "PNG Image (*.png)";
constexpr char SvgFilter[] = "SVG Image (*.svg)";
// Pixels left above, below and beside the title text; TitleHeight and paintTitled each count it on
// both sides.
constexpr int TitlePadding = 4;

// buildMenu stores this in askSavePath_, and saveImageAs asks for a path only through
// askSavePath_, so any function with this signature placed there is asked instead of the dialog.
QString AskWithToolkitDialog(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filters, QString* selected) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filters, selected);
}

// Hides what belongs to the screen alone (the read-off, the focus mark) while an image is taken.
class ScreenOnlyHidden {
public:
    // Hides on construction and shows again on destruction, so whichever way the enclosing scope
    // ends, the read-off and focus mark are shown again afterwards, even if they were hidden
    // before.
    ScreenOnlyHidden(ChartOverlay& overlay, ChartView& view) : overlay_(overlay), view_(view) {
        overlay_.setReadOffShown(false);
        view_.setFocusMarkShown(false);
    }
    ~ScreenOnlyHidden() {
        overlay_.setReadOffShown(true);
        view_.setFocusMarkShown(true);
    }
    // A copy would show the read-off and focus mark a second time when it is destroyed.
    ScreenOnlyHidden(const ScreenOnlyHidden&) = delete;
    ScreenOnlyHidden& operator=(const ScreenOnlyHidden&) = delete;

private:
    ChartOverlay& overlay_;
    ChartView& view_;
};

QFont TitleFont() {
    return fonts::Caption(9.75);
}

int TitleHeight() {
    return int(std::ceil(QFontMetricsF(TitleFont()).height())) + 2 * TitlePadding;
}

// A channel name as part of a file name: no folder separators, no characters a file manager
// would trip over.
QString FileNamePart(const QString& text) {
    // Trimmed, then each slash, backslash, colon and control character becomes an underscore, and
    // everything else is kept. "A/B: x" gives "A_B_ x"; a blank name gives an empty part, which
    // suggestedImagePath leaves out.
    QString part = text.trimmed();
    for (QChar& c : part)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return part;
}

} // namespace

// The two axis actions share an exclusive action group, so checking one unchecks the other.
// showArchive disables the frame action, and leaveArchive enables it again.
void HistoryChart::buildMenu() {
    askSavePath_ = AskWithToolkitDialog;
    menu_ = new QMenu(view_);
    menu_->setObjectName(QStringLiteral("ChartMenu"));
    menu_->addAction(QStringLiteral("Show &Whole Log"), this, &HistoryChart::showWholeLog)
        ->setObjectName(QStringLiteral("ShowWholeLog"));
    menu_->addSeparator();
    auto* axes = new QActionGroup(menu_);
    frameAxisAction_ =
        menu_->addAction(QStringLiteral("&Frame Axis"), this, [this] { setAxis(Axis::Frames); });
    frameAxisAction_->setObjectName(QStringLiteral("FrameAxis"));
    timeAxisAction_ = menu_->addAction(QStringLiteral("&Time Axis"), this, [this] { setAxis(Axis::Time); });
    timeAxisAction_->setObjectName(QStringLiteral("TimeAxis"));
    for (QAction* action : {frameAxisAction_, timeAxisAction_}) {
        action->setCheckable(true);
        axes->addAction(action);
    }
    // setAxis checks whichever action belongs to the axis it has switched to, so the checked mark
    // follows the axis.
    frameAxisAction_->setChecked(true);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("&Copy Image"), this, &HistoryChart::copyImage)
        ->setObjectName(QStringLiteral("CopyImage"));
    menu_->addAction(QStringLiteral("&Save Image..."), this, &HistoryChart::saveImageAs)
        ->setObjectName(QStringLiteral("SaveImage"));
    // The menu opens at the point the view reports.
    connect(view_, &ChartView::menuRequested, menu_, [this](QPoint at) { menu_->popup(at); });
}

// Swaps the axis under the plot, keeping the same frames in view. The incoming axis gets its
// range before it joins the series, which would otherwise hand it the series' whole range at
// its old tick interval.
void HistoryChart::setAxis(Axis axis) {
    // The axis already in use, or frames over an archive, changes nothing, and the menu's checked
    // action stays as it was.
    if (axis == axis_ || (archive_ && axis == Axis::Frames)) return; // an archive has no frame numbers
    // An empty log, or the whole log in view, shows the whole log on the new axis as well.
    const bool whole = count() == 0 || shownWhole_;
    FrameSpan inView = FramesWithin(x_.from, x_.to, count()); // on the frame axis
    double earliest = x_.from, latest = x_.to;                // on the time axis
    // Leaving the frame axis, the view's time span is the lowest and highest time among the frames
    // in view, checked frame by frame, because a later frame may carry an earlier time.
    if (count() > 0 && axis_ == Axis::Frames && !whole) {
        earliest = latest = double(frames_->time(inView.first));
        for (std::size_t r = inView.first; r <= inView.last && !inView.empty(); ++r) {
            earliest = std::min(earliest, double(frames_->time(r)));
            latest = std::max(latest, double(frames_->time(r)));
        }
    } else if (count() > 0 && axis_ == Axis::Time && !whole) {
        // Leaving the time axis, the positions of order_ within the view give their frames, and
        // the span runs from the least to the greatest of them. If no frame is found, the span
        // stays empty and x_ keeps its value.
        const std::size_t first = order_.lowerBound(x_.from), last = order_.upperBound(x_.to);
        inView = {count(), 1};
        for (std::size_t p = first; p <= last; ++p) {
            inView.first = std::min(inView.first, order_.frameAt(p));
            inView.last = std::max(inView.last, order_.frameAt(p));
        }
    }
    axis_ = axis;
    // order_ must have followed every frame before the time axis is ranged or drawn.
    if (axis_ == Axis::Time && frames_) order_.follow(*frames_);
    if (whole)
        x_ = wholeLog();
    else if (axis_ == Axis::Time)
        x_ = {earliest, latest};
    else if (!inView.empty())
        x_ = {double(inView.first), double(inView.last)};
    keepInLog();
    QAbstractAxis* leaving = axis == Axis::Time ? static_cast<QAbstractAxis*>(frameAxis_) : timeAxis_;
    QAbstractAxis* coming = axis == Axis::Time ? static_cast<QAbstractAxis*>(timeAxis_) : frameAxis_;
    // The leaving axis is detached from the series before it is removed from the chart, so the
    // series is never left pointing at an axis the chart no longer holds.
    series_->detachAxis(leaving);
    chart_->removeAxis(leaving);
    // QChart::removeAxis gives up ownership of the axis, so the chart takes it as parent; the same
    // axis object is then added back on the next swap.
    leaving->setParent(this); // the chart gives it back
    if (count() > 0) {
        if (axis == Axis::Time)
            applyTimeAxis();
        else
            applyFrameAxis();
    }
    chart_->addAxis(coming, Qt::AlignBottom);
    series_->attachAxis(coming);
    (axis == Axis::Time ? timeAxisAction_ : frameAxisAction_)->setChecked(true);
    redraw();
}

// The title is the name, the unit in brackets and the source's file name, then the view only when
// lines are drawn, e.g. "Volts  [ V ]  –  pass.log  –  frames 10 to 200".
QString HistoryChart::imageTitle() const {
    QString title = info_.name;
    if (!info_.unit.isEmpty()) title += QStringLiteral("  [ %1 ]").arg(info_.unit);
    if (!source_.isEmpty()) title += QStringLiteral("  \u2013  ") + QFileInfo(source_).fileName();
    if (!hasLines()) return title;
    QString range;
    if (axis_ == Axis::Frames) {
        const FrameSpan span = FramesWithin(x_.from, x_.to, count());
        range = span.empty() ? QString() : QStringLiteral("frames %1 to %2").arg(span.first).arg(span.last);
    } else {
        const auto at = [this](double t) {
            // Rounded and clamped to the range of uint32 before conversion, so view edges below
            // zero or past the last second stay in range.
            return forms_->satelliteTime(std::uint32_t(std::clamp(std::round(t), 0.0, 4294967295.0)));
        };
        range = QStringLiteral("%1 to %2").arg(at(x_.from), at(x_.to));
    }
    return range.isEmpty() ? title : title + QStringLiteral("  \u2013  ") + range;
}

// The title in a band above the chart, on the window's colour.
void HistoryChart::paintTitled(QPainter& painter, const QSize& size) const {
    // The band is painted over the top TitleHeight pixels at full width. The text is inset by the
    // padding on each side and centred vertically.
    painter.fillRect(QRect(QPoint(0, 0), QSize(size.width(), TitleHeight())), colours::Window);
    painter.setFont(TitleFont());
    painter.setPen(colours::Text);
    painter.drawText(QRect(TitlePadding, 0, size.width() - 2 * TitlePadding, TitleHeight()),
                     Qt::AlignLeft | Qt::AlignVCenter, imageTitle());
}

QImage HistoryChart::image() const {
    const ScreenOnlyHidden hidden(*overlay_, *view_);
    // The grab carries the screen's device pixel ratio; the image takes the same ratio so painting
    // happens in logical pixels. A logical size of 800×400 at ratio 2 with a 24-pixel title
    // becomes 800×424 logical, or 1600×848 actual pixels.
    const QPixmap chart = view_->viewport()->grab();
    const qreal ratio = chart.devicePixelRatio();
    const QSizeF logical = chart.deviceIndependentSize();
    const QSize size(qRound(logical.width()), qRound(logical.height()) + TitleHeight());
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(colours::Window);
    QPainter painter(&image);
    paintTitled(painter, size);
    painter.drawPixmap(0, TitleHeight(), chart);
    return image;
}

void HistoryChart::copyImage() {
    QGuiApplication::clipboard()->setImage(image());
    emit notice(QStringLiteral("The chart of %1 was copied to the clipboard.")
                    .arg(info_.name.isEmpty() ? QStringLiteral("this channel") : info_.name));
}

// The image is made in memory first and reaches path only through WriteBytesSafely with
// protectedFiles_. Any suffix other than svg, in any letter case, gives PNG bytes.
WriteResult HistoryChart::writeImage(const QString& path) const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) != 0) {
        image().save(&buffer, "PNG");
    } else {
        const ScreenOnlyHidden hidden(*overlay_, *view_);
        const QRect area = view_->viewport()->rect();
        const QSize size(area.width(), area.height() + TitleHeight());
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(imageTitle());
        QPainter painter(&svg);
        paintTitled(painter, size);
        // The viewport's whole area is rendered as vectors into the rectangle below the title
        // band.
        view_->render(&painter, QRectF(QPointF(0, TitleHeight()), QSizeF(area.size())), area);
    }
    // No bytes means the image could not be made, and nothing is written to path.
    if (buffer.data().isEmpty()) {
        WriteResult failed{false, false, path,
                           QStringLiteral("Cannot write %1: the image could not be made")
                               .arg(QDir::toNativeSeparators(path))};
        return failed;
    }
    return WriteBytesSafely(path, protectedFiles_, buffer.data().toStdString());
}

// completeBaseName drops only the last suffix. A source "run.2.log" with channel "A/B" gives
// "run.2-A_B.png", placed in imageFolder_, or the home folder when that is empty.
QString HistoryChart::suggestedImagePath() const {
    const QString base = source_.isEmpty() ? QStringLiteral("chart") : QFileInfo(source_).completeBaseName();
    const QString channel = FileNamePart(info_.name);
    const QString name = channel.isEmpty() ? base : base + QLatin1Char('-') + channel;
    return QDir(imageFolder_.isEmpty() ? QDir::homePath() : imageFolder_)
        .filePath(name + QStringLiteral(".png"));
}

// Save Image...: PNG or SVG as the name's extension says; a name without one takes the
// extension of the filter chosen.
void HistoryChart::saveImageAs() {
    // Starts on PNG; the dialog writes the filter the user ends on back into selected.
    QString selected = QLatin1String(PngFilter);
    const QString filters = QStringLiteral("%1;;%2").arg(QLatin1String(PngFilter), QLatin1String(SvgFilter));
    QString path =
        askSavePath_(view_, QStringLiteral("Save Image"), suggestedImagePath(), filters, &selected);
    if (path.isEmpty()) return;
    // The extension is added only when the name has none. Any other extension is kept, and
    // writeImage then writes PNG bytes under it.
    if (QFileInfo(path).suffix().isEmpty())
        path += selected == QLatin1String(SvgFilter) ? QStringLiteral(".svg") : QStringLiteral(".png");
    if (const WriteResult written = writeImage(path); !written.ok) {
        emit saveFailed(QStringLiteral("The image was not saved. %1.").arg(written.error));
        return;
    }
    emit notice(QStringLiteral("The chart was saved to %1.").arg(QDir::toNativeSeparators(path)));
}

} // namespace corvane
