#pragma once

#include "archive_import.h"
#include "archive_writer.h"
#include "network_frames.h"
#include "wal_checkpointer.h"

#include <QHash>
#include <QSqlQuery>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// Who of the network heard a frame, and when (ms since 1970 UTC). An empty observer: the
// database's data export, which names none.
struct Observation {
    QString observer;
    qint64 receivedMs = 0;
    friend bool operator==(const Observation&, const Observation&) = default;
};

// Stores frames of the SatNOGS network: each goes through the frame road as a KISS log's frame
// would (the same decoder picks the telemetry frames), is stored once whoever heard it, and who
// heard it when is kept beside it. A network's copy never gives the station's own frame a
// reception time and never joins the share queue: it is on the server already. Frames go in a
// transaction a batch; for the archive's thread.
class NetworkStore {
public:
    NetworkStore(Archive& archive, ImportResult& result, int batchFrames = DefaultImportBatchFrames);
    ~NetworkStore();
    NetworkStore(const NetworkStore&) = delete;
    NetworkStore& operator=(const NetworkStore&) = delete;

    // Prepares for frames from source; false after a failure (failure() says it).
    bool start(const FrameSource& source);
    // Adds a frame, in the open batch (a batch is committed every batchFrames); false after a
    // failure, which undid the open batch.
    bool add(const NetworkFrame& frame);
    // Commits the open batch; false after a failure.
    bool commit();
    // Commits, then copies the write-ahead log into the archive; false after a failure.
    bool finish();
    // A line or object of the input left out: counted as dropped, the first few named.
    void leftOut(const QString& problem);

    const QString& failure() const { return failure_; }

private:
    class Road;
    bool store(const FrameToStore& frame, const NetworkFrame& heard);
    std::optional<qint64> observerId(const QString& name);
    bool fail(const QSqlQuery& query);
    void countStats();

    Archive& archive_;
    ImportResult& result_;
    const int batchFrames_;
    ArchiveWriter writer_;
    WalCheckpointer checkpointer_;
    std::unique_ptr<Road> road_;
    QSqlQuery heard_;
    QSqlQuery addObserver_;
    QSqlQuery findObserver_;
    QHash<QString, qint64> observers_;
    int inBatch_ = 0;
    qint64 leftOut_ = 0;
    bool failed_ = false;
    QString failure_;
};

// Who of the network heard frame frameId of the archive, the earliest first; nothing after a
// failure (failure says it).
std::optional<std::vector<Observation>> ReadObservations(Archive& archive, qint64 frameId, QString* failure);

// The latest reception time a fetch of the satellite's frames that ended whole reached; 0 when
// none did; nothing after a failure.
std::optional<qint64> FetchedThrough(Archive& archive, qint64 noradId, QString* failure);
// Records that a fetch ended whole having reached throughMs (kept when later than before).
bool SetFetchedThrough(Archive& archive, qint64 noradId, qint64 throughMs, QString* failure);

} // namespace corvane
