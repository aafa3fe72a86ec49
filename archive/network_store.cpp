/*
 * Writes network frames to the archive. Each frame goes through a Road into a FrameRoad, whose
 * frameStored callback hands the kept frame to store(). store() adds it in the open batch and
 * records its observer and time in the heard table. start must succeed before add does anything, a
 * batch commits every batchFrames frames, and finish commits the last batch and runs the
 * checkpointer.
 */
#include "network_store.h"

#include "frame_road.h"
#include "kiss_writer.h"

#include <QSqlError>
#include <QVariant>

#include <string>

namespace corvane {

// The frame road a network's frame travels: written as a KISS log would hold it (type byte 0,
// FEND and FESC escaped), so that the KISS reader and the frame decoder treat it as they treat a
// log's frame.
class NetworkStore::Road final : public FrameObserver {
public:
    // store_ is declared before road_, so it exists when road_ is built on it.
    explicit Road(NetworkStore& owner) : owner_(owner), road_(store_, this) { road_.start(); }

    // current_ lets frameStored see the network frame only while road_.feed runs; a frame the road
    // drops never reaches frameStored, so feed still returns true.
    bool feed(const NetworkFrame& frame) {
        current_ = &frame;
        ok_ = true;
        kiss_.clear();
        static constexpr std::uint8_t DataPort0 = 0;
        // FEND opens and closes the frame; the type byte and the frame's bytes go through the same
        // escaping.
        kiss_.push_back(char(0xC0));
        AppendKissEscaped(kiss_, &DataPort0, 1);
        AppendKissEscaped(kiss_, reinterpret_cast<const std::uint8_t*>(frame.ax25.constData()),
                          std::size_t(frame.ax25.size()));
        kiss_.push_back(char(0xC0));
        road_.feed(reinterpret_cast<const std::uint8_t*>(kiss_.data()), kiss_.size());
        if (store_.count() >= 4096) store_.clear(); // only each frame's time is read, as it comes
        current_ = nullptr;
        return ok_;
    }
    const LogStats& stats() const { return road_.stats(); }

    // Runs within road_.feed, so current_ is the frame being fed, and ok_ takes store's answer.
    void frameStored(std::size_t n, const ReceivedFrame& frame) override {
        // The network's time never dates the frame: it is another station's reception.
        ok_ = owner_.store({frame.bytes, frame.length - 1, store_.time(n), std::nullopt}, *current_);
    }

private:
    NetworkStore& owner_;
    FrameStore store_;
    FrameRoad road_;
    std::string kiss_;
    const NetworkFrame* current_ = nullptr;
    bool ok_ = true;
};

NetworkStore::NetworkStore(Archive& archive, ImportResult& result, int batchFrames)
    : archive_(archive), result_(result), batchFrames_(std::max(1, batchFrames)), writer_(archive),
      checkpointer_(archive), heard_(archive.database()), addObserver_(archive.database()),
      findObserver_(archive.database()) {}

// A batch left open without finish is undone; committed batches stay.
NetworkStore::~NetworkStore() {
    writer_.rollbackBatch();
}

// failed_ is sticky: store, add and commit all return false from then on.
bool NetworkStore::fail(const QSqlQuery& query) {
    failure_ = archive_.failure("write", query.lastError());
    writer_.rollbackBatch();
    observers_.clear(); // those added in the batch went with it
    failed_ = true;
    return false;
}

// road_ is made only once all three statements are prepared, so add before a successful start
// returns false.
bool NetworkStore::start(const FrameSource& source) {
    if (!writer_.start(source)) {
        failure_ = writer_.failure();
        return false;
    }
    // The earliest time a station heard the frame is kept.
    if (!heard_.prepare(QStringLiteral("INSERT INTO heard (frame, observer, received_ms) VALUES (?, ?, ?) "
                                       "ON CONFLICT (frame, observer) DO UPDATE SET received_ms = "
                                       "min(received_ms, excluded.received_ms)")) ||
        !addObserver_.prepare(
            QStringLiteral("INSERT INTO observer (name) VALUES (?) ON CONFLICT (name) DO NOTHING")) ||
        !findObserver_.prepare(QStringLiteral("SELECT id FROM observer WHERE name = ?")))
        return fail(heard_.lastError().isValid()         ? heard_
                    : addObserver_.lastError().isValid() ? addObserver_
                                                         : findObserver_);
    road_ = std::make_unique<Road>(*this);
    return true;
}

// Inserts and then selects, because DO NOTHING yields no row for a name already present; the id is
// cached until a failure clears the cache.
std::optional<qint64> NetworkStore::observerId(const QString& name) {
    if (const auto known = observers_.constFind(name); known != observers_.constEnd()) return *known;
    addObserver_.addBindValue(name);
    if (!addObserver_.exec()) {
        fail(addObserver_);
        return std::nullopt;
    }
    findObserver_.addBindValue(name);
    if (!findObserver_.exec() || !findObserver_.next()) {
        fail(findObserver_);
        return std::nullopt;
    }
    const qint64 id = findObserver_.value(0).toLongLong();
    // Releases the SELECT so the prepared statement can run again for the next name.
    findObserver_.finish();
    observers_.insert(name, id);
    return id;
}

bool NetworkStore::store(const FrameToStore& frame, const NetworkFrame& heard) {
    if (failed_) return false;
    // A batch is begun lazily, with the first frame after each commit.
    if (!writer_.inBatch() && !writer_.beginBatch()) {
        failure_ = writer_.failure();
        failed_ = true;
        return false;
    }
    const auto added = writer_.add(frame);
    if (!added) {
        failure_ = writer_.failure();
        writer_.rollbackBatch();
        failed_ = true;
        return false;
    }
    (*added == FrameAdded::New ? result_.added : result_.duplicates) += 1;
    // The data export names no observer: '' (a null text would go in as NULL).
    const auto observer = observerId(heard.observer.isNull() ? QString(QLatin1String("")) : heard.observer);
    if (!observer) return false;
    // New and duplicate frames both reach here and get a heard row keyed on writer_.lastFrameId().
    heard_.addBindValue(writer_.lastFrameId());
    heard_.addBindValue(*observer);
    heard_.addBindValue(heard.receivedMs);
    if (!heard_.exec()) return fail(heard_);
    // With batchFrames 500, the 500th frame commits, and commit resets the count to 0.
    return ++inBatch_ < batchFrames_ || commit();
}

bool NetworkStore::add(const NetworkFrame& frame) {
    if (failed_ || !road_) return false;
    const bool ok = road_->feed(frame);
    // Stats are refreshed after every frame, whether it failed or not.
    countStats();
    return ok && !failed_;
}

void NetworkStore::leftOut(const QString& problem) {
    // Only the first MaxProblemsKept are named, but every one is counted.
    if (result_.problems.size() < MaxProblemsKept) result_.problems << problem;
    ++leftOut_;
    countStats();
}

void NetworkStore::countStats() {
    if (road_) result_.stats = road_->stats();
    // The copy above overwrites dropped, so it is recomputed whole: the road's drops plus the
    // lines left out, or the left-out lines alone before start.
    result_.stats.dropped = (road_ ? road_->stats().dropped : 0) + leftOut_;
}

bool NetworkStore::commit() {
    inBatch_ = 0;
    if (failed_) return false;
    // No frame since the last commit means there is nothing to commit, so the result is true.
    if (!writer_.inBatch()) return true;
    if (!writer_.commitBatch()) {
        failure_ = writer_.failure();
        // The cache is dropped, since ids added in an uncommitted batch cannot be relied on.
        observers_.clear();
        failed_ = true;
        return false;
    }
    checkpointer_.committed();
    return true;
}

bool NetworkStore::finish() {
    if (!commit()) return false;
    // checkpointer_.finish gives a failure text, or nothing when it went well.
    if (const auto failure = checkpointer_.finish()) {
        failure_ = *failure;
        return false;
    }
    return true;
}

// Stations are sorted by time, then by name; the list is empty when no station is recorded for the
// frame.
std::optional<std::vector<Observation>> ReadObservations(Archive& archive, qint64 frameId, QString* failure) {
    QSqlQuery query(archive.database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT o.name, h.received_ms FROM heard h JOIN observer o ON o.id = h.observer "
                       "WHERE h.frame = ? ORDER BY h.received_ms, o.name"));
    query.addBindValue(frameId);
    if (!query.exec()) {
        *failure = archive.failure("read", query.lastError());
        return std::nullopt;
    }
    std::vector<Observation> heard;
    while (query.next())
        heard.push_back({query.value(0).toString(), query.value(1).toLongLong()});
    return heard;
}

std::optional<qint64> FetchedThrough(Archive& archive, qint64 noradId, QString* failure) {
    QSqlQuery query(archive.database());
    query.prepare(QStringLiteral("SELECT through_ms FROM network_fetch WHERE satellite = ?"));
    query.addBindValue(noradId);
    if (!query.exec()) {
        *failure = archive.failure("read", query.lastError());
        return std::nullopt;
    }
    // A satellite with no row yet gives 0.
    return query.next() ? query.value(0).toLongLong() : 0;
}

bool SetFetchedThrough(Archive& archive, qint64 noradId, qint64 throughMs, QString* failure) {
    QSqlQuery query(archive.database());
    // max keeps the later time: with 2000 stored and 1500 given, it stays 2000.
    query.prepare(
        QStringLiteral("INSERT INTO network_fetch (satellite, through_ms) VALUES (?, ?) ON CONFLICT "
                       "(satellite) DO UPDATE SET through_ms = max(through_ms, excluded.through_ms)"));
    query.addBindValue(noradId);
    query.addBindValue(throughMs);
    if (query.exec()) return true;
    *failure = archive.failure("write", query.lastError());
    return false;
}

} // namespace corvane
