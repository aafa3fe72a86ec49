#include "archive_menu.h"

#include "archive_export.h"
#include "archive_import.h"
#include "archive_view.h"
#include "export_dialog.h"
#include "file_dialog.h"
#include "form1_texts.h"
#include "log_model.h"
#include "message_box.h"
#include "network_fetch_dialog.h"
#include "report_file.h"
#include "station_settings.h"
#include "summary_build.h"
#include "window_settings.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>

namespace corvane {

namespace {

constexpr char ArchiveFilters[] = "Archives (*.sqlite);;All Files (*)";
constexpr char CsvFilters[] = "CSV Files (*.csv);;All Files (*)";

QString Count(qint64 n) {
    return QLocale().toString(n);
}

QString Frames(qint64 n, const char* what) {
    return QStringLiteral("%1 %2 frame%3")
        .arg(Count(n), QLatin1String(what), n == 1 ? QString() : QStringLiteral("s"));
}

QString Day(std::uint32_t seconds) {
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC).toString(QStringLiteral("yyyyMMdd"));
}

// Brings the archive's summaries up to date with the calibration before it is shown: built the
// first time (an archive of an earlier version, or one only imports wrote, has none), built anew
// for a changed calibration, with progress. An archive that cannot be written now (another
// program's long write, a read-only file) is shown without: the frames are read whole as before,
// and the next Show Archive tries again. False when the build was stopped (the job gave way).
bool SummariesUpToDate(const QString& path, const Calibrator& calibrator, const ProgressReport& report,
                       int progressIntervalMs) {
    Archive archive;
    if (archive.open(path, Archive::ReadWrite)) return true;
    QString error;
    if (SummariesReady(archive, calibrator, &error).value_or(true)) return true;
    SummaryBuildRequest request;
    request.calibrator = calibrator;
    request.progressIntervalMs = progressIntervalMs;
    request.progress = [&report, &path](LoadProgress progress) {
        progress.phase = LoadProgress::Writing;
        progress.path = QStringLiteral("the summaries of %1").arg(path);
        return report(progress);
    };
    return BuildSummaries(archive, request).status != SummaryBuildResult::Stopped;
}

ArchiveOpening Failed(ArchiveReadResult::Status status, const QString& error) {
    ArchiveOpening opening;
    opening.whole.status = status;
    opening.whole.error = error;
    return opening;
}

// What Show Archive needs, on a lane's thread: the count and span of an archive whose summaries
// are up to date, or else its frames read whole.
ArchiveOpening OpenToShow(const QString& path, const ArchiveReadRequest& request,
                          const ProgressReport& report) {
    if (!QFileInfo::exists(path)) return ArchiveOpening(); // none yet: it holds no frame
    if (!SummariesUpToDate(path, request.calibrator, report, request.progressIntervalMs))
        return Failed(ArchiveReadResult::Stopped, QString());
    Archive archive;
    if (const auto error = archive.open(path, Archive::ReadOnly))
        return Failed(ArchiveReadResult::CannotRead, *error);
    ArchiveOpening opening;
    opening.calibrator = request.calibrator;
    ArchiveView view(archive, request.calibrator);
    if (!view.open()) {
        opening.frames = view.count();
        opening.span = view.span();
        if (!view.failure().isEmpty()) return Failed(ArchiveReadResult::CannotRead, view.failure());
        if (!opening.span) opening.frames = 0; // an empty archive
        return opening;
    }
    ArchiveReadRequest reported = request;
    reported.progress = report;
    opening.whole = ReadArchive(archive, reported);
    return opening;
}

} // namespace

// What an archive holds: its span, or the message.
struct Held {
    std::optional<SatelliteTimeRange> span;
    qint64 frames = 0;
    QString error;
};

namespace {

// Opens the archive read-only on the calling thread (a lane's).
Held ReadHeld(const QString& path) {
    Held held;
    Archive archive;
    if (const auto error = archive.open(path, Archive::ReadOnly)) {
        held.error = *error;
        return held;
    }
    const auto count = archive.frameCount();
    if (!count) {
        held.error = archive.lastFailure();
        return held;
    }
    held.frames = *count;
    held.span = archive.span();
    if (!held.span && !archive.lastFailure().isEmpty()) held.error = archive.lastFailure();
    return held;
}

} // namespace

// What Import Logs... did, log by log.
struct ImportSummary {
    QString error; // the archive could not be opened: nothing was imported
    std::vector<std::pair<QString, ImportResult>> logs;
};

ArchiveMenu::ArchiveMenu(QMenu* menu, ArchiveHost& host, const ArchiveMenuSetup& setup, QObject* parent)
    : QObject(parent), host_(host), setup_(setup) {
    menu->setObjectName(QStringLiteral("MnuArchive"));
    MenuArchiveShow = menu->addAction(QStringLiteral("&Show Archive"), this, &ArchiveMenu::showArchive);
    MenuArchiveShow->setObjectName(QStringLiteral("MenuArchiveShow"));
    MenuArchiveShow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    MenuArchiveImport = menu->addAction(QStringLiteral("&Import Logs..."), this, &ArchiveMenu::importChosen);
    MenuArchiveImport->setObjectName(QStringLiteral("MenuArchiveImport"));
    MenuArchiveImport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    MenuArchiveExport = menu->addAction(QStringLiteral("&Export CSV..."), this, &ArchiveMenu::exportCsv);
    MenuArchiveExport->setObjectName(QStringLiteral("MenuArchiveExport"));
    MenuArchiveExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    MenuArchiveFetch =
        menu->addAction(QStringLiteral("Fetch &Network Frames..."), this, &ArchiveMenu::fetchNetwork);
    MenuArchiveFetch->setObjectName(QStringLiteral("MenuArchiveFetch"));
    MenuArchiveFile = menu->addAction(QStringLiteral("Archive &File..."), this, &ArchiveMenu::chooseArchive);
    MenuArchiveFile->setObjectName(QStringLiteral("MenuArchiveFile"));
    menu->addSeparator();
    MenuArchiveKeepLive = menu->addAction(QStringLiteral("&Keep Live Frames"));
    MenuArchiveKeepLive->setObjectName(QStringLiteral("MenuArchiveKeepLive"));
    MenuArchiveKeepLive->setCheckable(true);
    MenuArchiveKeepLive->setChecked(setup_.settings.keepsLiveFrames());
    connect(MenuArchiveKeepLive, &QAction::toggled, this,
            [this](bool keep) { setup_.settings.setKeepsLiveFrames(keep); });
}

QString ArchiveMenu::archivePath() const {
    return setup_.settings.archivePath();
}

bool ArchiveMenu::keepsLiveFrames() const {
    return MenuArchiveKeepLive->isChecked();
}

void ArchiveMenu::information(const QString& title, const QString& text) {
    setup_.messages.information(host_.dialogParent(), title, text);
}

void ArchiveMenu::critical(const QString& title, const QString& text) {
    setup_.messages.critical(host_.dialogParent(), title, text);
}

// Archive > Show Archive: the archive's summaries brought up to date, then what the window needs to
// show it without holding it, on the worker.
void ArchiveMenu::showArchive() {
    if (!host_.reloadCalibration()) return;
    const QString path = archivePath();
    ArchiveReadRequest request{Calibrator(setup_.model.calibration())};
    request.availableMemory = setup_.availableMemory;
    request.progressIntervalMs = setup_.progressIntervalMs;
    host_.setStatus(QStringLiteral("Reading the archive %1").arg(path), QString());
    setup_.shown.start<ArchiveOpening>(
        QStringLiteral("reading the archive %1").arg(path),
        [path, request](const ProgressReport& report) { return OpenToShow(path, request, report); },
        [this, path](ArchiveOpening& opening) {
            const ArchiveReadResult& result = opening.whole;
            if (result.status == ArchiveReadResult::Done && opening.count() > 0) {
                host_.showArchive(path, opening);
            } else if (result.status == ArchiveReadResult::Done) { // no archive yet, or an empty one
                host_.setStatus(setup_.model.source(), QString());
                information(QLatin1String(texts::ArchiveTitle), texts::NoArchiveYet(path));
            } else if (result.status == ArchiveReadResult::CannotRead) {
                host_.setStatus(setup_.model.source(), QString()); // what is shown stays
                critical(QLatin1String(texts::ReadErrorTitle), result.error);
            }
            emit jobFinished();
        });
}

void ArchiveMenu::importChosen() {
    const QStringList logs = setup_.files.getOpenFileNames(
        host_.dialogParent(), QStringLiteral("Import Logs"), setup_.settings.lastFolder(),
        QStringLiteral("Logs and SatNOGS DB files (*.kss *.csv *.json);;%1")
            .arg(QLatin1String(texts::LogFilters)));
    if (!logs.isEmpty()) importLogs(logs);
}

// Archive > Fetch Network Frames...: one dialog, kept while the window lives.
void ArchiveMenu::fetchNetwork() {
    auto* dialog = host_.dialogParent()->findChild<NetworkFetchDialog*>();
    if (!dialog)
        dialog = new NetworkFetchDialog(
            setup_.archive, [this] { return archivePath(); },
            LoadStationSettings(*OpenSharedSettings()).noradId, host_.dialogParent());
    dialog->show();
    dialog->raise();
}

// Archive > Import Logs...: each log's telemetry frames into the archive (created when there is
// none), one after the other on the worker; then what each added, and the archive on screen
// again when it was shown.
void ArchiveMenu::importLogs(const QStringList& logs) {
    const QString path = archivePath();
    setup_.settings.setLastLog(logs.last());
    const int interval = setup_.progressIntervalMs;
    setup_.archive.start<ImportSummary>(
        QStringLiteral("importing %1 into %2")
            .arg(logs.size() == 1 ? logs.first() : QStringLiteral("%1 logs").arg(logs.size()), path),
        [path, logs, interval](const ProgressReport& report) {
            ImportSummary summary;
            Archive archive;
            if (const auto error = archive.open(path, Archive::CreateOrOpen)) {
                summary.error = *error;
                return summary;
            }
            for (const QString& log : logs) {
                ImportRequest request{log, report, interval};
                summary.logs.emplace_back(log, ImportLog(archive, request));
                if (summary.logs.back().second.status == ImportResult::Stopped) break;
            }
            return summary;
        },
        [this, path](ImportSummary& summary) {
            showImported(path, summary);
            emit jobFinished();
        });
}

void ArchiveMenu::showImported(const QString& archive, const ImportSummary& summary) {
    if (!summary.error.isEmpty()) {
        host_.setStatus(setup_.model.source(), QString()); // what is shown stays
        critical(QLatin1String(texts::ArchiveTitle), summary.error);
        return;
    }
    qint64 added = 0, duplicates = 0;
    QStringList lines, failures;
    for (const auto& [log, result] : summary.logs) {
        added += result.added;
        duplicates += result.duplicates;
        lines << QStringLiteral("%1: %2 added, %3 duplicates skipped")
                     .arg(QFileInfo(log).fileName(), Count(result.added), Count(result.duplicates));
        if (result.status != ImportResult::Done && result.status != ImportResult::Stopped)
            failures << result.error;
    }
    const QString total =
        QStringLiteral("%1, %2 skipped").arg(Frames(added, "telemetry"), Frames(duplicates, "duplicate"));
    host_.setStatus(QStringLiteral("%1: %2 added").arg(archive, Frames(added, "telemetry")),
                    QStringLiteral("%1  (%2)").arg(archive, total));
    QString text =
        QStringLiteral("Into %1:\n%2\n\nIn all: %3.").arg(archive, lines.join(QLatin1Char('\n')), total);
    if (!failures.isEmpty()) {
        critical(QLatin1String(texts::ArchiveTitle),
                 text + QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')));
    } else {
        information(QLatin1String(texts::ArchiveTitle), text);
    }
    if (setup_.model.source() == archive) showArchive(); // what is on screen takes the new frames
}

// Archive > Export CSV...: a period of the archive as the CSV the converter writes.
void ArchiveMenu::exportCsv() {
    if (!host_.reloadCalibration()) return;
    const QString path = archivePath();
    // What the archive holds is read in its lane: another program holding it never stalls the window.
    setup_.archive.start<Held>(
        QStringLiteral("reading what the archive %1 holds").arg(path),
        [path](const ProgressReport&) { return ReadHeld(path); },
        [this, path](Held& held) {
            if (!exportHeld(path, held)) emit jobFinished();
        });
}

// The period to export, asked once what the archive holds is known; the export runs in the lane.
// False when no export started.
bool ArchiveMenu::exportHeld(const QString& path, const Held& held) {
    if (!held.error.isEmpty()) {
        critical(QLatin1String(texts::ReadErrorTitle), held.error);
        return false;
    }
    if (!held.span) {
        information(QLatin1String(texts::ArchiveTitle),
                    QStringLiteral("The archive %1 holds no frame yet.").arg(path));
        return false;
    }
    const auto range = setup_.exportDialog.ask(host_.dialogParent(), *held.span);
    if (!range) return false;
    const std::uint32_t first = std::max(range->first, held.span->first),
                        last = std::min(range->last, held.span->last);
    const QString suggested =
        QDir(setup_.settings.lastFolder())
            .filePath(QStringLiteral("%1-%2-%3.csv")
                          .arg(QFileInfo(path).completeBaseName(), Day(first), Day(last)));
    const QString csv = setup_.files.getSaveFileName(host_.dialogParent(), QStringLiteral("Export CSV"),
                                                     suggested, QLatin1String(CsvFilters));
    if (csv.isEmpty()) return false;
    ExportRequest request{csv,
                          setup_.model.channelNames(),
                          Calibrator(setup_.model.calibration()),
                          *range,
                          {CalibrationInUse(host_.calibrationPath())}};
    request.progressIntervalMs = setup_.progressIntervalMs;
    const TextForms forms = host_.textForms();
    return setup_.archive.start<ExportResult>(
        QStringLiteral("exporting %1").arg(csv),
        [path, request, forms](const ProgressReport& report) {
            Archive archive;
            if (const auto error = archive.open(path, Archive::ReadOnly)) {
                ExportResult failed;
                failed.status = ExportResult::CannotRead;
                failed.error = *error;
                return failed;
            }
            ExportRequest reported = request;
            reported.progress = report;
            return ExportCsv(archive, forms, reported);
        },
        [this, csv](ExportResult& result) {
            if (result.status == ExportResult::Done) {
                host_.setStatus(
                    QStringLiteral("%1: %2 exported").arg(csv, Frames(result.frames, "telemetry")),
                    QString());
            } else if (result.status != ExportResult::Stopped) {
                host_.setStatus(csv, QStringLiteral("%1  (not written)").arg(csv));
                critical(QLatin1String(texts::WriteErrorTitle), result.error);
            }
            emit jobFinished();
        });
}

// Archive > Archive File...: another archive, created when the file chosen does not exist yet.
void ArchiveMenu::chooseArchive() {
    const QString path = setup_.files.getSaveFileName(host_.dialogParent(), QStringLiteral("Archive File"),
                                                      archivePath(), QLatin1String(ArchiveFilters), false);
    if (path.isEmpty()) return;
    struct Opened {
        QString error;
        qint64 frames = 0;
    };
    setup_.archive.start<Opened>(
        QStringLiteral("opening the archive %1").arg(path),
        [path](const ProgressReport&) {
            Opened opened;
            Archive archive;
            if (const auto error = archive.open(path, Archive::CreateOrOpen)) {
                opened.error = *error;
            } else if (const auto count = archive.frameCount()) {
                opened.frames = *count;
            } else {
                opened.error = archive.lastFailure();
            }
            return opened;
        },
        [this, path](Opened& opened) {
            if (opened.error.isEmpty()) {
                setup_.settings.setArchivePath(path);
                host_.setStatus(
                    QStringLiteral("Archive %1: %2").arg(path, Frames(opened.frames, "telemetry")),
                    QString());
            } else {
                critical(QLatin1String(texts::ArchiveTitle), opened.error);
            }
            emit jobFinished();
        });
}

} // namespace corvane
