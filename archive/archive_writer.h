#pragma once

#include "archive.h"
#include "archive_summary.h"

#include <QSqlQuery>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace corvane {

// Where frames came from: a log file (its absolute path), a TNC (its host:port) or the SatNOGS
// network (a file of the database: its absolute path; a fetch: the telemetry endpoint's URL).
struct FrameSource {
    enum Kind { Log, Tnc, Network };
    Kind kind = Log;
    QString name;
};

// A telemetry frame on its way into the archive.
struct FrameToStore {
    const std::uint8_t* bytes = nullptr; // from the KISS type byte on, without the closing FEND
    int size = 0;
    std::uint32_t satelliteTime = 0;
    std::optional<qint64> receivedMs; // ms since 1970 UTC, where known
};

// What the archive made of a frame.
enum class FrameAdded {
    New,       // stored
    Duplicate, // its bytes were stored before: not stored again
    Dated,     // a duplicate that gave its stored twin, which had none, its reception time
};

// Adds frames of one source to an open archive, a batch in a transaction: a batch is stored
// whole or not at all, with the summaries of its frames. For the archive's thread; the archive must outlive
// the writer.
class ArchiveWriter {
public:
    explicit ArchiveWriter(Archive& archive);

    // Prepares the statements for frames from source; false after a failure.
    bool start(const FrameSource& source);
    bool beginBatch();
    // Adds a frame to the open batch; nothing after a failure.
    std::optional<FrameAdded> add(const FrameToStore& frame);
    bool commitBatch();
    // Undoes what the open batch added, if one is open.
    void rollbackBatch();
    bool inBatch() const { return inBatch_; }
    // The id of the frame the last add() stored or found stored.
    qint64 lastFrameId() const { return lastFrameId_; }

    // The message of the last failure, naming the archive.
    const QString& failure() const { return failure_; }

    // Records the failure of a statement run in the open batch: false, for the caller to return.
    bool fail(const QSqlError& error);

private:
    static constexpr std::uint32_t HourSeconds = 3600;
    static std::uint64_t Key(std::uint32_t time, std::int32_t hash) {
        return std::uint64_t(time) << 32 | std::uint32_t(hash);
    }

    bool prepareInsert();
    bool addSource();
    bool summarise(const FrameToStore& frame);
    std::optional<bool> mayBeStored(std::uint32_t time, std::int32_t hash);
    void forgetKeys();

    Archive& archive_;
    QSqlQuery find_;
    QSqlQuery insert_;
    QSqlQuery date_;
    QSqlQuery anyIn_;
    QSqlQuery transaction_;
    FrameSource source_;
    qint64 sourceId_ = 0;        // 0: not in the archive yet
    bool sourceInBatch_ = false; // added by the batch under way
    bool inBatch_ = false;
    qint64 lastFrameId_ = 0;
    QString failure_;
    // Within the batch: whether each hour of satellite time met so far held frames when the
    // batch began, and the keys (time, digest) of the frames the batch stored.
    std::unordered_map<std::uint32_t, bool> hourHeldFrames_;
    std::unordered_set<std::uint64_t> added_;
    SummaryKeeper summaries_;
};

} // namespace corvane
