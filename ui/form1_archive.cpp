// The window and the archive: shown without holding it, through the reader of the archive shown;
// the chart of the selected channels over a log's frames or over the archive, by the same reader.
#include "form1.h"

#include "chart_frame.h"
#include "history_chart.h"
#include "live_view.h"
#include "log_model.h"
#include "navigator.h"
#include "shown_archive.h"

#include <QPointer>

namespace corvane {

// The archive on screen, in the order of its frames' satellite time: read a page at a time as it
// is shown, or (summaries not up to date) its frames read whole.
void Form1::showArchive(const QString& path, ArchiveOpening& opening) {
    live_->stop();
    if (opening.span) {
        auto* archive = new ShownArchive(path, opening.calibrator, opening.frames, *opening.span);
        connect(archive, &ShownArchive::failed, this, [this, path](const QString& message) {
            setStatus(QStringLiteral("Cannot read the archive %1").arg(path), message);
        });
        model_->showArchive(archive);
    } else {
        model_->replaceLog(std::move(opening.whole.frames), path);
    }
    showNewLog(false, true);
    const QString count = QStringLiteral("%1 telemetry frames")
                              .arg(forms_.numberLocale().toString(qlonglong(model_->frameCount())));
    setStatus(QStringLiteral("Archive %1: %2").arg(path, count), QStringLiteral("%1  (%2)").arg(path, count));
}

// The selected channel in the chart, with the channels kept beside it: over the log's frames, or
// over the archive, read as the chart asks by the archive's reader.
void Form1::chartChannels() {
    const QList<int> channels = model_->chartChannels();
    if (channels.isEmpty()) return;
    if (ShownArchive* archive = model_->shownArchive()) {
        QPointer<ShownArchive> reader(archive);
        ArchiveChartReader read = [reader](const ArchiveChartRequest& request,
                                           std::function<void(ArchiveChartSlice)> done) {
            if (reader) reader->readChart(request, std::move(done));
        };
        chartFrame_->ShowArchiveChart(model_->calibration(), std::move(read), archive->span(),
                                      channels.front(), channels.mid(1));
    } else {
        chartFrame_->ShowChannelChart(model_->module(), channels.front(), channels.mid(1));
    }
}

// The chart marks the frame on screen: by its number in a log, by its time in the archive (once
// its page is read).
void Form1::markFrame(int frame) {
    HistoryChart* chart = chartFrame_->chart();
    if (!model_->shownArchive()) {
        chart->setMarker(frame);
    } else if (frame == 0) {
        chart->setMarkerTime(std::nullopt);
    } else if (const auto shown = model_->frameAt(std::size_t(frame))) {
        chart->setMarkerTime(shown->time);
    }
}

// A click on the chart of the archive: the navigator moves to the frame nearest that time.
void Form1::timeChosen(std::uint32_t time) {
    if (ShownArchive* archive = model_->shownArchive())
        archive->placeAtTime(time, [this](std::optional<qint64> place) {
            if (place) navigator_->setFrame(int(std::min<qint64>(*place, FrameNavigator::MostFrames)));
        });
}

} // namespace corvane
