/*
 * Imports a SatNOGS data export or telemetry JSON file into the archive through a NetworkStore.
 * The CSV is streamed in 64 KiB blocks and split into lines, while the JSON is read whole and
 * parsed at once. Good frames go to the store and bad lines or objects go to its left-out list,
 * while a Reporter paces the progress calls. Unless a write failed, the store is finished before
 * the reader's outcome sets the status.
 */
#include "network_import.h"

#include "file_names.h"
#include "log_source.h"
#include "network_store.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstring>
#include <vector>

namespace corvane {

namespace {

constexpr qint64 ReadSize = 64 * 1024;
// The 64 characters past the longest hex frame leave room for the time and separator; a longer
// line is refused.
constexpr qsizetype MaxLineChars = MaxHexFrameChars + 64;

// Takes the result by value, so the counts and problems gathered so far are returned along with
// the status.
ImportResult Failed(ImportResult result, ImportResult::Status status, const QString& error) {
    result.status = status;
    result.error = error;
    return result;
}

// Calls the progress report at most every interval; false when it asks to stop.
class Reporter {
public:
    Reporter(const ImportRequest& request, qint64 total)
        : request_(request), progress_{LoadProgress::Reading, request.log, 0, total} {
        since_.start();
    }
    // The count is stored on every call, but the callback runs only once progressIntervalMs has
    // passed since its last call or since construction.
    bool report(qint64 done) {
        progress_.done = done;
        if (!request_.progress || since_.elapsed() < request_.progressIntervalMs) return true;
        since_.restart();
        return request_.progress(progress_);
    }

private:
    const ImportRequest& request_;
    LoadProgress progress_;
    QElapsedTimer since_;
};

enum class Read { All, Failed, Stopped, WriteFailed };

// The data export, line by line as it streams in.
Read ReadExportCsv(ByteSource& source, NetworkStore& store, Reporter& reporter) {
    std::vector<char> block(static_cast<std::size_t>(ReadSize));
    QByteArray line;
    qint64 lineNumber = 0, done = 0;
    // Once set, the rest of the line is skipped up to its newline, and then the whole line is
    // recorded as left out.
    bool tooLong = false;
    // Lines are numbered from 1, blank ones included; blank lines pass silently, and false comes
    // only from a failed store.
    const auto endLine = [&]() -> bool {
        ++lineNumber;
        QString why;
        if (tooLong)
            store.leftOut(
                QStringLiteral("line %1: longer than %2 characters").arg(lineNumber).arg(MaxLineChars));
        else if (!line.trimmed().isEmpty()) {
            if (const auto frame = ReadExportLine(line, &why)) {
                if (!store.add(*frame)) return false;
            } else {
                store.leftOut(QStringLiteral("line %1: %2").arg(lineNumber).arg(why));
            }
        }
        line.clear();
        tooLong = false;
        return true;
    };
    for (;;) {
        const qint64 n = source.read(reinterpret_cast<std::uint8_t*>(block.data()), ReadSize);
        if (n < 0) return Read::Failed;
        // Text after the last newline is still ended as a final line.
        if (n == 0) return line.isEmpty() || endLine() ? Read::All : Read::WriteFailed;
        for (qint64 i = 0; i < n;) {
            const char* from = block.data() + i;
            const char* newline = static_cast<const char*>(std::memchr(from, '\n', std::size_t(n - i)));
            const qint64 take = newline ? newline - from : n - i;
            // A line of 2112 characters is kept and one of 2113 is not, however many blocks it
            // spans.
            if (!tooLong && line.size() + take <= MaxLineChars)
                line.append(from, take);
            else
                tooLong = true;
            i += take + (newline ? 1 : 0);
            if (newline && !endLine()) return Read::WriteFailed;
        }
        done += n;
        if (!reporter.report(done)) return Read::Stopped;
    }
}

// Reads the whole file into memory, stopping early if the source ends short of its size.
Read ReadJson(ByteSource& source, NetworkStore& store, Reporter& reporter, QString* cutOff) {
    QByteArray json(source.size(), Qt::Uninitialized);
    qint64 got = 0;
    while (got < json.size()) {
        const qint64 n = source.read(reinterpret_cast<std::uint8_t*>(json.data()) + got, json.size() - got);
        if (n < 0) return Read::Failed;
        if (n == 0) break;
        got += n;
    }
    json.truncate(got);
    const TelemetryPage page = ReadTelemetryJson(json);
    json = QByteArray();
    for (const QString& problem : page.problems)
        store.leftOut(problem);
    qint64 done = 0;
    for (const NetworkFrame& frame : page.frames) {
        if (!store.add(frame)) return Read::WriteFailed;
        // Scales frames stored to bytes so the total stays the file size: 3 of 10 frames from a
        // 1000-byte file reports 300.
        if (!reporter.report(got * ++done / qint64(page.frames.size()))) return Read::Stopped;
    }
    // A cut document still returns All; the frames before the cut are stored, and the caller
    // reports the cut.
    if (page.error) *cutOff = *page.error;
    return Read::All;
}

} // namespace

NetworkFileKind NetworkFileKindOf(const QString& path) {
    LogFileSource source(path);
    if (source.open()) return NetworkFileKind::None;
    std::uint8_t head[64];
    const qint64 n = source.read(head, sizeof head);
    if (n <= 0) return NetworkFileKind::None;
    return DetectNetworkFile(QByteArrayView(reinterpret_cast<const char*>(head), n));
}

ImportResult ImportNetworkFile(Archive& archive, const ImportRequest& request, NetworkFileKind kind) {
    ImportResult result;
    const QString shown = ShownPath(request.log);
    LogFileSource source(request.log);
    if (const auto reason = source.open())
        return Failed(result, ImportResult::CannotRead,
                      QStringLiteral("Cannot read %1: %2").arg(shown, *reason));
    // Refused before anything is written; sizes are given in whole MB, so a 300 MB file is set
    // against the 256 MB limit.
    if (kind == NetworkFileKind::TelemetryJson && source.size() > MaxJsonFileBytes)
        return Failed(
            result, ImportResult::CannotRead,
            QStringLiteral("Cannot read %1: a telemetry JSON file of %2 MB is more than the %3 MB read "
                           "at once; fetch the frames with --fetch-network instead")
                .arg(shown)
                .arg(source.size() / (1024 * 1024))
                .arg(MaxJsonFileBytes / (1024 * 1024)));
    NetworkStore store(archive, result, std::max(1, request.batchFrames));
    if (!store.start({FrameSource::Network, QFileInfo(request.log).absoluteFilePath()}))
        return Failed(result, ImportResult::CannotWrite, store.failure());
    Reporter reporter(request, source.size());
    QString cutOff;
    const Read read = kind == NetworkFileKind::ExportCsv ? ReadExportCsv(source, store, reporter)
                                                         : ReadJson(source, store, reporter, &cutOff);
    // What was read before a stop, a failed read or a cut is whole frames: it is kept.
    if (read == Read::WriteFailed || !store.finish())
        return Failed(result, ImportResult::CannotWrite, store.failure());
    // Checked after the store has finished, so frames read before the failed read stay committed.
    if (read == Read::Failed)
        return Failed(result, ImportResult::CannotRead,
                      QStringLiteral("Cannot read %1: %2").arg(shown, source.errorString()));
    if (!cutOff.isEmpty())
        return Failed(result, ImportResult::CannotRead,
                      QStringLiteral("Cannot read %1 to its end: %2 (the frames before it were imported)")
                          .arg(shown, cutOff));
    if (read == Read::Stopped) return Failed(result, ImportResult::Stopped, QString());
    return result;
}

} // namespace corvane
