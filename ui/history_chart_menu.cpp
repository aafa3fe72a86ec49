// The history chart's context menu: the whole log, the axis of frames or of time, and images.
#include "history_chart.h"

#include "chart_overlay.h"
#include "chart_view.h"

#include <QActionGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>

namespace corvane {

namespace {

constexpr char PngFilter[] = "PNG Image (*.png)";
constexpr char SvgFilter[] = "SVG Image (*.svg)";

QString AskWithToolkitDialog(QWidget* parent, const QString& caption, const QString& filters,
                             QString* selected) {
    return QFileDialog::getSaveFileName(parent, caption, QString(), filters, selected);
}

// Hides the read-off while an image is taken.
class ReadOffHidden {
public:
    explicit ReadOffHidden(ChartOverlay& overlay) : overlay_(overlay) { overlay_.setReadOffShown(false); }
    ~ReadOffHidden() { overlay_.setReadOffShown(true); }
    ReadOffHidden(const ReadOffHidden&) = delete;
    ReadOffHidden& operator=(const ReadOffHidden&) = delete;

private:
    ChartOverlay& overlay_;
};

} // namespace

void HistoryChart::buildMenu() {
    askSavePath_ = AskWithToolkitDialog;
    menu_ = new QMenu(view_);
    menu_->setObjectName(QStringLiteral("ChartMenu"));
    menu_->addAction(QStringLiteral("Show Whole Log"), this, &HistoryChart::showWholeLog)
        ->setObjectName(QStringLiteral("ShowWholeLog"));
    menu_->addSeparator();
    auto* axes = new QActionGroup(menu_);
    frameAxisAction_ =
        menu_->addAction(QStringLiteral("Frame Axis"), this, [this] { setAxis(Axis::Frames); });
    frameAxisAction_->setObjectName(QStringLiteral("FrameAxis"));
    timeAxisAction_ = menu_->addAction(QStringLiteral("Time Axis"), this, [this] { setAxis(Axis::Time); });
    timeAxisAction_->setObjectName(QStringLiteral("TimeAxis"));
    for (QAction* action : {frameAxisAction_, timeAxisAction_}) {
        action->setCheckable(true);
        axes->addAction(action);
    }
    frameAxisAction_->setChecked(true);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Copy Image"), this, &HistoryChart::copyImage)
        ->setObjectName(QStringLiteral("CopyImage"));
    menu_->addAction(QStringLiteral("Save Image..."), this, &HistoryChart::saveImageAs)
        ->setObjectName(QStringLiteral("SaveImage"));
    connect(view_, &ChartView::menuRequested, menu_, [this](QPoint at) { menu_->popup(at); });
}

// Swaps the axis under the plot. The incoming axis gets its range before it joins the series,
// which would otherwise hand it the series' whole range at its old tick interval.
void HistoryChart::setAxis(Axis axis) {
    if (axis == axis_) return;
    axis_ = axis;
    QValueAxis* leaving = axis == Axis::Time ? static_cast<QValueAxis*>(frameAxis_) : timeAxis_;
    QValueAxis* coming = axis == Axis::Time ? static_cast<QValueAxis*>(timeAxis_) : frameAxis_;
    series_->detachAxis(leaving);
    chart_->removeAxis(leaving);
    leaving->setParent(this); // the chart gives it back
    if (count() > 0) {
        if (axis == Axis::Time)
            applyTimeAxis(FramesWithin(x_.from, x_.to, count()));
        else
            applyFrameAxis();
    }
    chart_->addAxis(coming, Qt::AlignBottom);
    series_->attachAxis(coming);
    (axis == Axis::Time ? timeAxisAction_ : frameAxisAction_)->setChecked(true);
    redraw();
}

QImage HistoryChart::image() const {
    const ReadOffHidden hidden(*overlay_);
    return view_->viewport()->grab().toImage();
}

void HistoryChart::copyImage() const {
    QGuiApplication::clipboard()->setImage(image());
}

bool HistoryChart::saveImage(const QString& path) const {
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) != 0)
        return image().save(path, "PNG");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const ReadOffHidden hidden(*overlay_);
    const QRect area = view_->viewport()->rect();
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(area.size());
    svg.setViewBox(area);
    svg.setTitle(QStringLiteral("Corvane telemetry chart"));
    {
        QPainter painter(&svg);
        view_->render(&painter, QRectF(area), area);
    }
    return file.error() == QFileDevice::NoError && file.size() > 0;
}

// Save Image...: PNG or SVG as the name's extension says; a name without one takes the
// extension of the filter chosen.
void HistoryChart::saveImageAs() {
    QString selected = QLatin1String(PngFilter);
    const QString filters = QStringLiteral("%1;;%2").arg(QLatin1String(PngFilter), QLatin1String(SvgFilter));
    QString path = askSavePath_(view_, QStringLiteral("Save Image"), filters, &selected);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty())
        path += selected == QLatin1String(SvgFilter) ? QStringLiteral(".svg") : QStringLiteral(".png");
    if (!saveImage(path))
        emit saveFailed(
            QStringLiteral("The image could not be written to %1.").arg(QDir::toNativeSeparators(path)));
}

} // namespace corvane
