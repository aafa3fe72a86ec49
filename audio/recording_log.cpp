#include "recording_log.h"

#include "file_names.h"
#include "kiss_writer.h"
#include "load_log.h"
#include "recording_decoder.h"
#include "recording_start.h"
#include "temp_file.h"

#include <QElapsedTimer>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace corvane {

namespace {

constexpr std::uint8_t KissDataFrame = 0x00; // a data frame on port 0
constexpr std::size_t WriteChunkBytes = 1 << 20;

RecordingLogResult Failed(RecordingLogResult::Status status, const QString& error) {
    RecordingLogResult result;
    result.status = status;
    result.error = error;
    return result;
}

struct ListedUntilDone {
    int entry = -1;
    ListedUntilDone() = default;
    ListedUntilDone(const ListedUntilDone&) = delete;
    ListedUntilDone& operator=(const ListedUntilDone&) = delete;
    ~ListedUntilDone() { Unlist(entry); }
};

ProtectedFile RecordingBeingRead(const QString& recording) {
    return {recording, QStringLiteral("it is the recording being decoded")};
}

// Writes the frames as a KISS log at path, through a temporary file renamed over it when whole.
WriteResult WriteLog(const QString& path, const std::vector<HeardFrame>& frames,
                     std::optional<qint64> startMs, const std::vector<ProtectedFile>& protectedFiles) {
    std::size_t next = 0;
    std::string frame;
    return WriteFileSafely(path, protectedFiles, [&](std::string& out) {
        while (next < frames.size() && out.size() < WriteChunkBytes) {
            const HeardFrame& heard = frames[next++];
            if (startMs) AppendKissTimestamp(out, *startMs + heard.offsetMs);
            frame.assign(1, char(KissDataFrame));
            frame.append(heard.bytes.constData(), std::size_t(heard.bytes.size()));
            AppendKissFrame(out, reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
        }
        return next < frames.size() ? Produced::More : Produced::Done;
    });
}

// Why the log or its CSV may not be written, checked before the demodulation, which takes a
// while; nothing when both may.
std::optional<QString> TargetsRefusal(const QString& logPath, const QString& recording,
                                      const std::vector<ProtectedFile>& protectedFiles) {
    for (const QString& target : {logPath, CsvPathFor(logPath)})
        if (const auto refusal = TargetRefusal(target, protectedFiles))
            return QStringLiteral("Cannot write %1: %2").arg(ShownPath(target), *refusal);
    struct stat st {};
    if (::lstat(NativePath(logPath).constData(), &st) == 0)
        return QStringLiteral("Cannot write %1: it exists, and a log is never replaced (it may be the "
                              "station's own recording of the pass); move it away to decode %2 again")
            .arg(ShownPath(logPath), ShownPath(recording));
    return std::nullopt;
}

// The CSV of the new log, as of any log.
LoadResult WriteCsv(const TextForms& forms, const RecordingLogRequest& request, const QString& logPath,
                    const std::vector<ProtectedFile>& protectedFiles) {
    LoadRequest load;
    load.log = logPath;
    load.channelNames = request.channelNames;
    load.calibrator = request.calibrator;
    load.protectedFiles = protectedFiles;
    load.keepFrames = false;
    load.progress = request.progress;
    load.progressIntervalMs = request.progressIntervalMs;
    return LoadLogFile(forms, load);
}

} // namespace

QString RecordingLogPath(const QString& recording) {
    return ReportPathFor(recording, QStringLiteral(".kss"));
}

RecordingLogResult DecodeRecordingToLog(const TextForms& forms, const RecordingLogRequest& request) {
    QElapsedTimer clock;
    clock.start();
    const QString logPath = RecordingLogPath(request.recording);
    std::vector<ProtectedFile> protectedFiles = request.protectedFiles;
    protectedFiles.push_back(RecordingBeingRead(request.recording));
    if (const auto refusal = TargetsRefusal(logPath, request.recording, protectedFiles))
        return Failed(RecordingLogResult::CannotWrite, *refusal);

    const DecodedRecording decoded = DecodeRecording(
        {request.recording, request.baud, request.progress, request.progressIntervalMs, request.atest});
    if (decoded.status == DecodedRecording::Stopped) return Failed(RecordingLogResult::Stopped, {});
    if (decoded.status != DecodedRecording::Done)
        return Failed(RecordingLogResult::CannotRead, decoded.error);
    if (decoded.frames.empty())
        return Failed(
            RecordingLogResult::CannotRead,
            QStringLiteral("Cannot decode %1: no frame heard at %2 baud in %3 s of audio; nothing written")
                .arg(ShownPath(request.recording))
                .arg(request.baud)
                .arg(decoded.audioSeconds, 0, 'f', 1));

    RecordingLogResult result;
    result.heard = qint64(decoded.frames.size());
    result.channels = decoded.channels;
    result.audioSeconds = decoded.audioSeconds;
    result.startMs = request.startMs ? request.startMs : StartFromFileName(request.recording);
    result.logPath = logPath;
    // Until its CSV is written too, the new log goes with the temporary files when a signal ends
    // the program: a log without its CSV would only stand in the way of the next run.
    WriteResult written;
    ListedUntilDone listed;
    {
        const CreatingListed creating;
        written = WriteLog(logPath, decoded.frames, result.startMs, protectedFiles);
        if (written.ok) listed.entry = ListForRemoval(NativePath(logPath));
    }
    if (written.stopped) return Failed(RecordingLogResult::Stopped, {});
    if (!written.ok) return Failed(RecordingLogResult::CannotWrite, written.error);

    // The CSV is written with SIGINT and SIGTERM held back on this thread (and the CSV writer's
    // threads it starts), so that the log leaves the list of files a signal removes in the same
    // step as the CSV is committed: a signal meanwhile ends the program once both are whole. A
    // signal taken between the two left the CSV without its log.
    LoadResult loaded;
    {
        const CreatingListed held;
        loaded = WriteCsv(forms, request, logPath, protectedFiles);
        // The log was made by this run a moment ago: without its CSV it goes again, so that
        // nothing is left half done and a second run finds the way free.
        if (loaded.status != LoadResult::Done) ::unlink(NativePath(logPath).constData());
        Unlist(std::exchange(listed.entry, -1));
    }
    result.stats = loaded.stats;
    result.nonFinite = loaded.nonFinite;
    result.csvPath = loaded.csvPath;
    result.elapsedSeconds = double(clock.nsecsElapsed()) / 1e9;
    if (loaded.status == LoadResult::Done) return result;
    if (loaded.status == LoadResult::Stopped) return Failed(RecordingLogResult::Stopped, {});
    return Failed(RecordingLogResult::CannotWrite, loaded.error);
}

} // namespace corvane
