/*
 * Keeps the sharing queue in the archive's share table. Frames join it in bulk (queueArchived) or
 * one at a time through the live archive's hook (queueFrame). waiting() then reads them back in
 * queue order while their state is 0, and record() sets the server's answer once. The member
 * queries are prepared on first use and reused afterwards. Every database failure leaves its
 * message in failure_, and the method returns nullopt or false.
 */
#include "share_queue.h"

#include <QDateTime>
#include <QSqlError>
#include <QVariant>

namespace corvane {

namespace {

// The values stored in share.state; the SQL of waiting() and lastRefusals() writes 0 and 2
// literally, so these numbers must stay as they are.
enum State { Waiting = 0, Shared = 1, Refused = 2 };

// A given nowMs lets callers fix the clock; none reads the system clock.
qint64 Now(std::optional<qint64> nowMs) {
    return nowMs ? *nowMs : QDateTime::currentMSecsSinceEpoch();
}

} // namespace

QString ShareCountsText(const ShareCounts& counts) {
    return QStringLiteral("shared %1, waiting %2, refused %3")
        .arg(counts.shared)
        .arg(counts.waiting)
        .arg(counts.refused);
}

ShareQueue::ShareQueue(Archive& archive)
    : archive_(archive), queueFrame_(archive.database()), waiting_(archive.database()),
      answer_(archive.database()), transaction_(archive.database()) {
    // The rows of waiting_ are read once, front to back, so the driver need not keep earlier rows.
    waiting_.setForwardOnly(true);
}

// Always false, so callers can write "return prepare(...) || fail(query)" or "return fail(query)".
bool ShareQueue::fail(const QSqlQuery& query) {
    failure_ = archive_.failure("use the sharing queue of", query.lastError());
    return false;
}

// Each member query only ever holds one statement, so after its first call only the bound values
// change and the statement is not parsed again.
bool ShareQueue::prepare(QSqlQuery& query, const char* sql) {
    if (query.lastQuery() == QLatin1String(sql)) return true;
    return query.prepare(QString::fromLatin1(sql)) || fail(query);
}

// sum() over the booleans of BETWEEN counts the unqueued frames inside the plausible window;
// coalesce turns the NULL of an empty sum into 0. A NULL received_ms falls outside and counts as
// without time. Example: 10 unqueued frames, 7 in the window: {7, 3}.
std::optional<ShareQueue::Unqueued> ShareQueue::countArchived(std::optional<qint64> nowMs) {
    QSqlQuery query(archive_.database());
    query.prepare(
        QStringLiteral("SELECT coalesce(sum(received_ms BETWEEN ? AND ?), 0), count(*) FROM frame WHERE id "
                       "NOT IN (SELECT frame FROM share)"));
    query.addBindValue(EarliestReceptionMs);
    query.addBindValue(Now(nowMs) + ReceptionAheadMs);
    if (!query.exec() || !query.next()) {
        fail(query);
        return std::nullopt;
    }
    const qint64 withTime = query.value(0).toLongLong();
    return Unqueued{withTime, query.value(1).toLongLong() - withTime};
}

std::optional<qint64> ShareQueue::queueArchived(std::optional<qint64> nowMs) {
    QSqlQuery query(archive_.database());
    query.prepare(
        QStringLiteral("INSERT INTO share (frame) SELECT id FROM frame WHERE received_ms BETWEEN ? AND ? "
                       "AND id NOT IN (SELECT frame FROM share) ORDER BY received_ms, id"));
    query.addBindValue(EarliestReceptionMs);
    query.addBindValue(Now(nowMs) + ReceptionAheadMs);
    if (!query.exec()) {
        fail(query);
        return std::nullopt;
    }
    return query.numRowsAffected();
}

bool SharedBySource(const FrameSource& source) {
    switch (source.kind) {
    case FrameSource::Log:
    case FrameSource::Tnc:
        return true;
    case FrameSource::Network: // others received them: they are on the server already
        return false;
    }
    return false;
}

std::optional<bool> ShareQueue::queueFrame(qint64 frameId, const FrameSource& source, qint64 receivedMs,
                                           std::optional<qint64> nowMs) {
    // A frame sharing does not take answers false without touching the database.
    if (!SharedBySource(source) || !PlausibleReceptionTime(receivedMs, Now(nowMs))) return false;
    // OR IGNORE turns a frame queued before into a no-op: no row changes and the answer is false,
    // as for a frame not taken; nullopt means only a database failure.
    if (!prepare(queueFrame_, "INSERT OR IGNORE INTO share (frame) VALUES (?)")) return std::nullopt;
    queueFrame_.addBindValue(frameId);
    if (!queueFrame_.exec()) {
        fail(queueFrame_);
        return std::nullopt;
    }
    return queueFrame_.numRowsAffected() > 0;
}

namespace {

// Runs for each frame the live archive stores, through its own ShareQueue on that archive; an
// empty clock passes nullopt, so the system clock is read.
class QueueHook final : public StoredFrameHook {
public:
    QueueHook(Archive& archive, std::function<qint64()> clock) : queue_(archive), clock_(std::move(clock)) {}
    std::optional<bool> frameStored(qint64 frameId, const FrameSource& source, qint64 receivedMs) override {
        return queue_.queueFrame(frameId, source, receivedMs,
                                 clock_ ? std::optional<qint64>(clock_()) : std::nullopt);
    }
    const QString& failure() const override { return queue_.failure(); }

private:
    ShareQueue queue_;
    std::function<qint64()> clock_;
};

} // namespace

StoredFrameHookMaker QueueStoredFrames(std::function<qint64()> clock) {
    // The QString* argument is not used; each hook made gets its own copy of clock.
    return [clock = std::move(clock)](Archive& archive, QString*) -> std::unique_ptr<StoredFrameHook> {
        return std::make_unique<QueueHook>(archive, clock);
    };
}

// A state with no rows keeps its count at 0; a state other than 0, 1 or 2 is left out of all
// three.
std::optional<ShareCounts> ShareQueue::counts() {
    QSqlQuery query(archive_.database());
    if (!query.exec(QStringLiteral("SELECT state, count(*) FROM share GROUP BY state"))) {
        fail(query);
        return std::nullopt;
    }
    ShareCounts counts;
    while (query.next()) {
        const qint64 n = query.value(1).toLongLong();
        switch (query.value(0).toInt()) {
        case Waiting:
            counts.waiting = n;
            break;
        case Shared:
            counts.shared = n;
            break;
        case Refused:
            counts.refused = n;
            break;
        default:
            break;
        }
    }
    return counts;
}

// Paging by queue id: pass 0 for the first page, then the id of the last frame received. Example:
// after 0, limit 50 gives the first 50 waiting frames.
std::optional<std::vector<QueuedFrame>> ShareQueue::waiting(qint64 after, int limit) {
    if (!prepare(waiting_, "SELECT s.id, s.frame, f.bytes, f.received_ms FROM share s JOIN frame f ON f.id = "
                           "s.frame WHERE s.state = 0 AND s.id > ? ORDER BY s.id LIMIT ?"))
        return std::nullopt;
    waiting_.addBindValue(after);
    waiting_.addBindValue(limit);
    if (!waiting_.exec()) {
        fail(waiting_);
        return std::nullopt;
    }
    std::vector<QueuedFrame> frames;
    while (waiting_.next()) {
        QueuedFrame frame{waiting_.value(0).toLongLong(), waiting_.value(1).toLongLong(),
                          waiting_.value(2).toByteArray().mid(1)}; // without the KISS type byte
        // A NULL reception time leaves receivedMs empty.
        if (!waiting_.value(3).isNull()) frame.receivedMs = waiting_.value(3).toLongLong();
        frames.push_back(std::move(frame));
    }
    // next() returns false at the end and on an error alike; lastError tells them apart.
    if (waiting_.lastError().isValid()) {
        fail(waiting_);
        return std::nullopt;
    }
    // Tells the driver no more rows are wanted before the query is executed again.
    waiting_.finish();
    return frames;
}

bool ShareQueue::record(const std::vector<Answer>& answers) {
    // No answers: nothing to write and no transaction opened.
    if (answers.empty()) return true;
    // "state = 0" keeps the first answer: an answer to a frame already answered changes nothing.
    if (!prepare(answer_,
                 "UPDATE share SET state = ?, reason = ?, answered_ms = ? WHERE id = ? AND state = 0"))
        return false;
    // IMMEDIATE: the write lock at once, waiting for another writer (a live recording's batch).
    if (!transaction_.exec(QStringLiteral("BEGIN IMMEDIATE"))) return fail(transaction_);
    for (const Answer& a : answers) {
        answer_.addBindValue(int(a.shared ? Shared : Refused));
        // A shared frame stores a NULL reason; a refused one stores the server's text.
        answer_.addBindValue(a.shared ? QVariant(QMetaType(QMetaType::QString)) : QVariant(a.reason));
        answer_.addBindValue(a.answeredMs);
        answer_.addBindValue(a.id);
        if (!answer_.exec()) {
            fail(answer_);
            // The rollback's own error is not recorded, so failure_ keeps the first one.
            transaction_.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (transaction_.exec(QStringLiteral("COMMIT"))) return true;
    fail(transaction_);
    transaction_.exec(QStringLiteral("ROLLBACK"));
    return false;
}

// Newest answer first, ties by queue id, newest first. A frame with a NULL reception time reads 0
// here.
std::optional<std::vector<ShareRefusal>> ShareQueue::lastRefusals(int limit) {
    QSqlQuery query(archive_.database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT s.frame, f.received_ms, s.answered_ms, s.reason FROM share s JOIN frame f "
                       "ON f.id = s.frame WHERE s.state = 2 ORDER BY s.answered_ms DESC, s.id DESC "
                       "LIMIT ?"));
    query.addBindValue(limit);
    if (!query.exec()) {
        fail(query);
        return std::nullopt;
    }
    std::vector<ShareRefusal> refusals;
    while (query.next())
        refusals.push_back({query.value(0).toLongLong(), query.value(1).toLongLong(),
                            query.value(2).toLongLong(), query.value(3).toString()});
    return refusals;
}

} // namespace corvane
