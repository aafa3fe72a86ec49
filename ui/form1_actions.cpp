// The main window's commands: opening a log, decoding a recording into one, listening to a TNC, the TLM
// report, the about box and the end of the program.
#include "form1.h"

#include "chart_frame.h"
#include "csv_writer.h"
#include "file_dialog.h"
#include "form1_texts.h"
#include "frame_view.h"
#include "history_chart.h"
#include "info.h"
#include "job_lane.h"
#include "listen_dialog.h"
#include "live_indicator.h"
#include "live_view.h"
#include "log_model.h"
#include "message_box.h"
#include "recording_decoder.h"
#include "recording_dialog.h"
#include "recording_log.h"
#include "sharing_host.h"
#include "tlm_writer.h"
#include "window_settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>

namespace corvane {

// File > Open: the dialog, then the log it names.
void Form1::openLog() {
    const QString filters = QLatin1String(texts::LogFilters);
    openLogFile(CommonDialog1->getOpenFileName(this, QStringLiteral("Open"), settings_->lastFolder(), filters,
                                               FirstFilter(filters)));
}

// A log chosen: the calibration is read again first; without one that loads, nothing is read.
// A recording under way ends only now, once there is a log to show instead.
void Form1::openLogFile(const QString& path) {
    if (path.isEmpty()) { // cancelled: the calibration is read again, a recording goes on
        if (live_->isListening()) return;
        LoadCalibration(model_->core(), *this, calibrationPath());
        setStatus(QString());
        return;
    }
    if (!reloadCalibration()) return;
    live_->stop();
    DecodeLog(path);
}

bool Form1::reloadCalibration() {
    const QString path = calibrationPath();
    CalibTable table = model_->calibration();
    if (const auto error = ReadCalibrationFile(path, table)) {
        critical(QLatin1String(CalibrationErrorTitle),
                 texts::CalibrationFailure(*error, path) +
                     QStringLiteral("\n\nNothing was read and no CSV file was written. Correct or restore "
                                    "%1, then try again.")
                         .arg(texts::FileToActOn(path)));
        return false;
    }
    model_->setCalibration(table);
    return true;
}

// Reads and decodes the log on the worker and writes its CSV; the window shows the log it
// showed until the new one is read whole.
void Form1::DecodeLog(const QString& path) {
    LoadRequest request{path, model_->channelNames(), Calibrator(model_->calibration())};
    request.availableMemory = availableMemory_;
    request.protectedFiles = {CalibrationInUse(calibrationPath())};
    request.progressIntervalMs = progressIntervalMs_;
    request.refuseWithoutKissFrames = true;
    setStatus(path);
    lanes_->shown.start<LoadResult>(
        QStringLiteral("reading %1").arg(path),
        [request, forms = forms_](const ProgressReport& report) {
            LoadRequest reported = request;
            reported.progress = report;
            return LoadLogFile(forms, reported);
        },
        [this, path](LoadResult& result) {
            showLoadResult(path, result);
            emit loadFinished();
        });
}

void Form1::showLoadResult(const QString& path, LoadResult& result) {
    switch (result.status) {
    case LoadResult::Stopped:
        return;
    case LoadResult::CannotRead: // the log shown before stays, and the status line names it
        setStatus(model_->source());
        critical(QLatin1String(texts::ReadErrorTitle), result.error);
        return;
    case LoadResult::Done:
    case LoadResult::CannotWrite:
        model_->replaceLog(std::move(result.frames), path);
        settings_->setLastLog(path);
        showNewLog(false);
        showLoaded(path, result); // the log alone; what it held, in the tooltip
        if (result.status == LoadResult::CannotWrite)
            critical(QLatin1String(texts::WriteErrorTitle), result.error);
        if (result.stats.stored == 0)
            messageBox_->information(
                this, QLatin1String(texts::NoTelemetryTitle),
                QStringLiteral("%1 holds no telemetry frame of the satellite (%2 other "
                               "frames, %3 malformed). Its CSV file holds the header only.")
                    .arg(path)
                    .arg(result.stats.ignored)
                    .arg(result.stats.dropped));
        return;
    }
}

// File > Open Recording...: the dialog with the options last used. Without the demodulator it
// says what to install, and nothing changes.
void Form1::openRecording() {
    if (const QString missing = MissingDemodulator(); !missing.isEmpty()) {
        critical(QLatin1String(texts::ReadErrorTitle), missing);
        return;
    }
    auto* dialog = new RecordingDialog(settings_->recordingOptions(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &RecordingDialog::decodeAsked, this,
            [this, dialog](const RecordingChoice& choice) { decodeRecording(dialog, choice); });
    dialog->open();
}

// Decodes the recording into a log beside it on the worker, while the dialog shows how far it
// got and can stop it; the log written then takes File > Open's road. The log shown stays until
// then, and stays when the recording cannot be decoded.
void Form1::decodeRecording(RecordingDialog* dialog, const RecordingChoice& choice) {
    settings_->setRecordingOptions(choice.options);
    if (!reloadCalibration()) return; // said; the dialog stays for another try
    RecordingLogRequest request;
    request.recording = choice.options.recording;
    request.baud = choice.options.baud;
    request.startMs = choice.startMs;
    request.channelNames = model_->channelNames();
    request.calibrator = Calibrator(model_->calibration());
    request.protectedFiles = {CalibrationInUse(calibrationPath())};
    request.progressIntervalMs = progressIntervalMs_;
    const QString what = QStringLiteral("decoding %1").arg(request.recording);
    dialog->showDecoding();
    connect(&lanes_->shown, &JobLane::progress, dialog, &RecordingDialog::showProgress);
    connect(dialog, &RecordingDialog::stopAsked, this, [this, what] {
        if (lanes_->shown.running() != what) return;
        lanes_->shown.cancel(); // the decoding leaves nothing behind
        setStatus(model_->source());
    });
    // Another job of the lane took its place: the dialog has nothing more to show.
    connect(&lanes_->shown, &JobLane::replaced, dialog, [dialog, what](const QString& gone, const QString&) {
        if (gone == what) dialog->done(QDialog::Rejected);
    });
    setStatus(request.recording);
    const QPointer<RecordingDialog> shown(dialog);
    lanes_->shown.start<RecordingLogResult>(
        what,
        [request, forms = forms_](const ProgressReport& report) {
            RecordingLogRequest reported = request;
            reported.progress = report;
            return DecodeRecordingToLog(forms, reported);
        },
        [this, shown](RecordingLogResult& result) {
            if (shown) shown->done(QDialog::Accepted);
            recordingDecoded(result);
        });
}

void Form1::recordingDecoded(RecordingLogResult& result) {
    switch (result.status) {
    case RecordingLogResult::Done:
        openLogFile(result.logPath);
        return;
    case RecordingLogResult::Stopped:
        return;
    case RecordingLogResult::CannotRead:
    case RecordingLogResult::CannotWrite:
        setStatus(model_->source()); // the log shown before stays
        critical(QLatin1String(result.status == RecordingLogResult::CannotRead ? texts::ReadErrorTitle
                                                                               : texts::WriteErrorTitle),
                 result.error);
        emit loadFinished();
        return;
    }
}

// File > Listen to TNC...: where, and into which log; a recording under way goes on while the
// dialog is open, and after a cancel.
void Form1::listen() {
    const ListenChoice suggested{settings_->listenAddress(),
                                 NewRecordingPath(settings_->lastFolder(), QDateTime::currentDateTimeUtc())};
    if (const auto choice = listenDialog_->ask(this, suggested)) {
        settings_->setListenAddress(choice->tnc);
        listenTo(*choice);
    }
}

void Form1::listenTo(const ListenChoice& choice) {
    if (!reloadCalibration()) return;
    // Sharing keeps the frames in the archive too: its queue lives there.
    const bool share = sharing_->sharesLive();
    const QString archive = archive_->keepsLiveFrames() || share ? archive_->archivePath() : QString();
    if (!archive.isEmpty())
        if (const auto clash = ArchiveClash(archive, choice.log)) { // the log would be the archive
            critical(QLatin1String(texts::WriteErrorTitle), *clash);
            return;
        }
    live_->stop();
    setStatus(choice.log);
    RecordingRequest request{choice.log, model_->channelNames(), Calibrator(model_->calibration())};
    request.protectedFiles = {CalibrationInUse(calibrationPath())};
    request.progressIntervalMs = progressIntervalMs_;
    // Said as frames arrive, on this thread.
    request.warn = [this](const QString& warning) { setStatus(warning, warning); };
    lanes_->shown.start<RecordingOpening>(QStringLiteral("opening the recording %1").arg(choice.log),
                                          live_->opening(request, choice.tnc, archive, share),
                                          [this, choice](RecordingOpening& opened) {
                                              recordingOpened(choice, opened);
                                              emit loadFinished();
                                          });
}

void Form1::recordingOpened(const ListenChoice& choice, RecordingOpening& opened) {
    LoadResult& result = opened.loaded;
    if (result.status == LoadResult::Stopped) return;
    if (result.status == LoadResult::CannotRead) {
        setStatus(model_->source()); // the log shown before stays
        critical(QLatin1String(texts::ReadErrorTitle), result.error);
        return;
    }
    if (result.status == LoadResult::CannotWrite && result.frames.count() == 0) {
        setStatus(model_->source()); // refused before anything was read: the log shown before stays
        critical(QLatin1String(texts::WriteErrorTitle), result.error);
        return;
    }
    model_->replaceLog(std::move(result.frames), choice.log); // the log's frames, read whole
    settings_->setLastLog(choice.log);
    if (result.status == LoadResult::CannotWrite) {
        showNewLog(false);
        setStatus(choice.log, QStringLiteral("%1  (cannot record into it)").arg(choice.log));
        critical(QLatin1String(texts::WriteErrorTitle), result.error);
        return;
    }
    live_->begin(opened, choice.tnc);
    showNewLog(true);
    showLoaded(choice.log, result);
    if (!live_->archiveTake().refusal.isEmpty()) archiveFailed(live_->archiveTake().refusal);
}

// The archive cannot keep the frames received: said once, and the recording goes on, its log
// holding every frame for an import later.
void Form1::archiveFailed(const QString& message) {
    critical(QLatin1String(texts::ArchiveTitle),
             QStringLiteral("%1\n\nThe recording goes on: the log keeps every frame, and Archive > Import "
                            "Logs... adds them to the archive later.")
                 .arg(message));
}

// The log in the status line, what it held in its tooltip; a channel whose values are beyond a
// number (its coefficients are wrong) is said there instead of the log's name.
void Form1::showLoaded(const QString& path, const LoadResult& result) {
    const QString summary = texts::LoadSummary(path, result);
    const QStringList warnings = NonFiniteWarnings(result.nonFinite, model_->channelNames(), path);
    if (warnings.isEmpty())
        setStatus(path, summary);
    else
        setStatus(warnings.first(), summary + u'\n' + warnings.join(u'\n'));
}

void Form1::stopListening() {
    live_->stop();
}

// After a recording: the status line names its log, and its tooltip says what it holds.
void Form1::listeningChanged(bool listening) {
    MenuFileStopListening->setEnabled(listening);
    liveStatus_->showState(live_->state(), listening);
    if (listening) return;
    const LiveRecording& recording = live_->recording();
    const LogStats total = recording.total();
    const QString detail =
        recording.error().isEmpty()
            ? QStringLiteral("%1  (%2 telemetry frames, %3 of them received from %4; recording stopped)")
                  .arg(recording.logPath())
                  .arg(total.stored)
                  .arg(live_->state().frames)
                  .arg(live_->state().address.text())
            : QStringLiteral("%1  (recording stopped: %2)").arg(recording.logPath(), recording.error());
    const ArchiveTake& take = live_->archiveTake();
    const bool archived = !take.path.isEmpty() && take.refusal.isEmpty();
    setStatus(recording.logPath(),
              archived ? QStringLiteral("%1\n%2 telemetry frames added to the archive %3, %4 it held already")
                             .arg(detail)
                             .arg(take.added)
                             .arg(take.path)
                             .arg(take.duplicates)
                       : detail);
}

// TLM File > Write TLM File: the report of the frame on screen, beside the log whose frames are
// shown.
void Form1::writeTlmFile() {
    if (model_->source().isEmpty() || model_->shownFrame() == 0) {
        setStatus(QStringLiteral("no input file"));
        return;
    }
    const std::optional<TlmContent> content = model_->reportContent();
    if (!content) { // a frame of the archive whose page is being read: nothing half written
        setStatus(QStringLiteral("The frame on screen is still being read: write the TLM file again in a "
                                 "moment."));
        return;
    }
    const WriteResult written = WriteTlmFile(model_->source(), *content);
    setStatus(TlmStatus(written));
    if (!written.ok) critical(QLatin1String(texts::WriteErrorTitle), written.error);
}

void Form1::showInfo() {
    if (!info_) {
        info_ = new Info(this); // a window of its own; gone with the main window
        info_->setAttribute(Qt::WA_DeleteOnClose);
        info_->adjustSize();
        info_->move(geometry().center() - info_->rect().center());
    }
    info_->show();
    info_->raise();
    info_->activateWindow();
}

void Form1::exitProgram() {
    live_->stop(); // everything received is written
    lanes_->stopAndWait();
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event) {
    live_->stop();
    lanes_->stopAndWait();
    event->accept();
    // Closing the main window ends the program: no other window stays open without it.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) window->close();
}

} // namespace corvane
