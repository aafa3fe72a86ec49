#pragma once

#include "calibration.h"
#include "csv_writer.h"
#include "frame_road.h"
#include "progress.h"
#include "report_file.h"
#include "text_forms.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// What decoding a recording into a log needs.
struct RecordingLogRequest {
    QString recording;
    int baud = 1200;
    // When the recording began (ms since 1970 UTC); none: read from its file name, and when the
    // name holds no time the log carries no times.
    std::optional<qint64> startMs;
    QStringList channelNames; // the CSV header's names
    Calibrator calibrator;
    std::vector<ProtectedFile> protectedFiles; // besides the recording: never a target
    // Sample frames of the audio demodulated (Reading), then the CSV (Writing); false stops.
    ProgressReport progress;
    int progressIntervalMs = DefaultProgressIntervalMs;
    QString atest; // the demodulator's program; empty: atest from the PATH
};

struct RecordingLogResult {
    enum Status {
        Done,        // the log and its CSV are written
        CannotRead,  // no audio, cut short, silent, a rate the demodulator cannot take, no frame heard:
                     // nothing written
        CannotWrite, // the log or the CSV could not be written (or may not be: a link, a protected file)
        Stopped,     // stopped by the progress report: nothing written
    };
    Status status = Done;
    QString error;    // names the file and what failed
    qint64 heard = 0; // frames heard, each transmission once
    LogStats stats;   // the log as the CSV read it: stats.stored telemetry frames
    NonFiniteValues nonFinite;
    double audioSeconds = 0;
    int channels = 0;              // of the recording: the first (left) one is decoded
    double elapsedSeconds = 0;     // demodulation and writing
    std::optional<qint64> startMs; // the start used; none: the log has no times
    QString logPath, csvPath;
};

// The log a recording is decoded into: its name with the extension replaced by .kss.
QString RecordingLogPath(const QString& recording);

// Decodes a recording (DecodeRecording) into a KISS log beside it, each frame after a KISS
// timestamp frame with the time it was heard (start plus its place in the audio) when the start
// is known, then writes the log's CSV as a log's own (LoadLogFile). A log that exists is never
// replaced: it may be the station's own recording of the pass. A recording in which no frame
// was heard writes nothing. Runs on any thread; progress is reported on it.
RecordingLogResult DecodeRecordingToLog(const TextForms& forms, const RecordingLogRequest& request);

} // namespace corvane
