#pragma once

#include "archive_reader.h"
#include "listen_command.h"
#include "station_settings.h"
#include "text_forms.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace corvane {

// The station archive's options of corvane-decode:
//   --archive FILE --import LOG...                      adds the logs' frames to FILE
//   --archive FILE --export OUT.csv [--from T] [--to T] writes the CSV of FILE's frames
//   --listen HOST:PORT --archive FILE LOG               also keeps each live frame in FILE
class ArchiveOptions {
public:
    // Adds the options to the parser, which must outlive this.
    explicit ArchiveOptions(QCommandLineParser& parser);

    bool isSet() const { return parser_.isSet(archive_); }
    bool exporting() const { return parser_.isSet(export_); }
    QString archive() const { return parser_.value(archive_); }
    QString csv() const { return parser_.value(export_); }
    bool observers() const { return parser_.isSet(observers_); }

    // After parsing: why the options make no command (with --listen or not, and the LOGs
    // given); nothing when they do.
    // --share-imported (sharingImported) is a run of the archive's own.
    std::optional<QString> usageError(bool listening, const QStringList& logs,
                                      bool sharingImported = false) const;
    // The period --from and --to give (all of time without them); nothing, and why, for a
    // time that is no ISO 8601 UTC time within the satellite's clock.
    std::optional<SatelliteTimeRange> range(QString* why) const;

private:
    QCommandLineParser& parser_;
    const QCommandLineOption archive_;
    const QCommandLineOption import_;
    const QCommandLineOption export_;
    const QCommandLineOption from_;
    const QCommandLineOption to_;
    const QCommandLineOption observers_;
};

// What an archive command works with besides its options.
struct ArchiveRun {
    TextForms forms;
    QStringList channelNames;
    Calibrator calibrator;
    QString calibrationPath; // the calibration file in use: never a target
};

// corvane-decode --archive FILE --import LOG... or --export OUT.csv: one line a log on out
// ("pass.kss: 150 telemetry frames added, 0 duplicates skipped, 12 other frames ignored, 3
// dropped as malformed; archive FILE"), or one line for the export, every failure on err.
// Returns the exit status: 0 when all was done, 1 when a log or the CSV failed (the other logs
// are still imported), 2 when the archive cannot be opened.
int RunArchiveCommand(const ArchiveOptions& options, const ArchiveRun& run, const QStringList& logs,
                      QTextStream& out, QTextStream& err);

// corvane-decode --listen HOST:PORT [--archive FILE] LOG: RunListenCommand, and with an archive
// each telemetry frame received also goes into it. An archive that cannot be opened ends the
// command before it records (status 2); one that fails later is said once on err, and the
// recording goes on without it. At the end a line on out says what the archive took.
// With share, each frame received is also queued in the archive (the station archive when none
// is given) and shared: each change of the sharing is a line on err, and a summary line on out
// ends the run. Frames still waiting at the end are sent by the next run that shares.
int RunListenWithArchive(const QString& archive, const TextForms& forms, const ListenSetup& setup,
                         QTextStream& out, QTextStream& err, const StationSettings* share = nullptr);

} // namespace corvane
