#include "archive_writer.h"

#include "frame_hash.h"

#include <QVariant>

namespace corvane {

namespace {

QLatin1String KindName(FrameSource::Kind kind) {
    switch (kind) {
    case FrameSource::Log:
        return QLatin1String("log");
    case FrameSource::Tnc:
        return QLatin1String("tnc");
    case FrameSource::Network:
        break;
    }
    return QLatin1String("network");
}

} // namespace

ArchiveWriter::ArchiveWriter(Archive& archive)
    : archive_(archive), find_(archive.database()), insert_(archive.database()), date_(archive.database()),
      anyIn_(archive.database()), transaction_(archive.database()) {
    find_.setForwardOnly(true);
    anyIn_.setForwardOnly(true);
}

bool ArchiveWriter::fail(const QSqlError& error) {
    failure_ = archive_.failure("write", error);
    return false;
}

bool ArchiveWriter::start(const FrameSource& source) {
    source_ = source;
    QSqlQuery query(archive_.database());
    query.prepare(QStringLiteral("SELECT id FROM source WHERE kind = ? AND name = ?"));
    query.addBindValue(KindName(source.kind));
    query.addBindValue(source.name);
    if (!query.exec()) return fail(query.lastError());
    sourceId_ = query.next() ? query.value(0).toLongLong() : 0;
    // A frame's twin has its time, its hash and its bytes. (One INSERT ... WHERE NOT EXISTS
    // would read the table it writes: SQLite then builds a temporary table for every frame.)
    if (!find_.prepare(QStringLiteral("SELECT received_ms IS NULL, id FROM frame WHERE sat_time = :t AND "
                                      "hash = :h AND bytes = :b LIMIT 1")))
        return fail(find_.lastError());
    if (!date_.prepare(
            QStringLiteral("UPDATE frame SET received_ms = :r WHERE sat_time = :t AND hash = :h AND "
                           "bytes = :b AND received_ms IS NULL")))
        return fail(date_.lastError());
    if (!anyIn_.prepare(
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM frame WHERE sat_time BETWEEN :from AND :to)")))
        return fail(anyIn_.lastError());
    return sourceId_ == 0 || prepareInsert();
}

bool ArchiveWriter::prepareInsert() {
    if (!insert_.prepare(QStringLiteral("INSERT INTO frame (sat_time, received_ms, source, hash, bytes) "
                                        "VALUES (:t, :r, %1, :h, :b)")
                             .arg(sourceId_)))
        return fail(insert_.lastError());
    return true;
}

// The source goes in with its first frame, in the same batch: an import that stores nothing
// leaves no trace. Another program importing the same log may have added it since start() looked
// (in the batch's transaction, which holds the write lock, that cannot change): then its row is
// taken.
bool ArchiveWriter::addSource() {
    QSqlQuery query(archive_.database());
    query.prepare(QStringLiteral("INSERT INTO source (kind, name) VALUES (?, ?) ON CONFLICT (kind, name) DO "
                                 "NOTHING"));
    query.addBindValue(KindName(source_.kind));
    query.addBindValue(source_.name);
    if (!query.exec()) return fail(query.lastError());
    if (query.numRowsAffected() == 1) {
        sourceId_ = query.lastInsertId().toLongLong();
        sourceInBatch_ = true;
        return prepareInsert();
    }
    query.prepare(QStringLiteral("SELECT id FROM source WHERE kind = ? AND name = ?"));
    query.addBindValue(KindName(source_.kind));
    query.addBindValue(source_.name);
    if (!query.exec()) return fail(query.lastError());
    if (!query.next()) return fail(query.lastError());
    sourceId_ = query.value(0).toLongLong();
    return prepareInsert();
}

bool ArchiveWriter::beginBatch() {
    // The transaction's statements run as SQL: an error of QSqlDatabase::commit() does not keep
    // SQLite's code (a full disk, a lock), which the message names. IMMEDIATE takes the write lock
    // at once, waiting for another writer: a transaction that had begun by reading could not wait
    // for it later, and would fail at its first write.
    if (!transaction_.exec(QStringLiteral("BEGIN IMMEDIATE"))) return fail(transaction_.lastError());
    inBatch_ = true;
    forgetKeys();
    if (const auto error = summaries_.begin(archive_.database())) {
        rollbackBatch();
        return fail(*error);
    }
    return true;
}

void ArchiveWriter::forgetKeys() {
    hourHeldFrames_.clear();
    added_.clear();
}

// Whether a frame of this time and digest may be stored already. An hour of satellite time that
// held no frame when the batch began holds only what the batch stored in it (the batch's
// transaction keeps other writers out): a frame there needs no lookup of its own. That is the
// common case, a new pass; in an hour that held frames each frame is looked up.
std::optional<bool> ArchiveWriter::mayBeStored(std::uint32_t time, std::int32_t hash) {
    const std::uint32_t hour = time / HourSeconds;
    auto known = hourHeldFrames_.find(hour);
    if (known == hourHeldFrames_.end()) {
        const qint64 from = qint64(hour) * HourSeconds;
        anyIn_.bindValue(QStringLiteral(":from"), from);
        anyIn_.bindValue(QStringLiteral(":to"), from + HourSeconds - 1);
        if (!anyIn_.exec() || !anyIn_.next()) {
            fail(anyIn_.lastError());
            return std::nullopt;
        }
        known = hourHeldFrames_.emplace(hour, anyIn_.value(0).toBool()).first;
        anyIn_.finish();
    }
    return known->second || added_.contains(Key(time, hash));
}

std::optional<FrameAdded> ArchiveWriter::add(const FrameToStore& frame) {
    const std::int32_t digest = FrameHash(frame.bytes, std::size_t(frame.size));
    const QVariant time = qint64(frame.satelliteTime);
    const QVariant hash = digest;
    // The bytes are bound where they are: nothing is copied.
    const QVariant bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(frame.bytes), frame.size);
    const QVariant received =
        frame.receivedMs ? QVariant(*frame.receivedMs) : QVariant(QMetaType(QMetaType::LongLong));
    // Named values: the toolkit names each positional one afresh for every bind.
    const auto run = [&](QSqlQuery& query, bool withTime) {
        query.bindValue(QStringLiteral(":t"), time);
        query.bindValue(QStringLiteral(":h"), hash);
        query.bindValue(QStringLiteral(":b"), bytes);
        if (withTime) query.bindValue(QStringLiteral(":r"), received);
        return query.exec() || fail(query.lastError());
    };
    const auto store = [&]() -> std::optional<FrameAdded> {
        if ((sourceId_ == 0 && !addSource()) || !run(insert_, true)) return std::nullopt;
        added_.insert(Key(frame.satelliteTime, digest));
        lastFrameId_ = insert_.lastInsertId().toLongLong();
        if (!summarise(frame)) return std::nullopt;
        return FrameAdded::New;
    };
    // Outside a batch another writer may store a twin at any moment: each frame is looked up.
    const std::optional<bool> known = inBatch_ ? mayBeStored(frame.satelliteTime, digest) : true;
    if (!known) return std::nullopt;
    if (!*known) return store(); // no frame of its time and digest: no twin to look for
    if (!run(find_, false)) return std::nullopt;
    if (!find_.next()) {
        if (find_.lastError().isValid()) {
            fail(find_.lastError());
            return std::nullopt;
        }
        find_.finish();
        return store();
    }
    const bool undated = find_.value(0).toBool();
    lastFrameId_ = find_.value(1).toLongLong();
    find_.finish();
    if (!frame.receivedMs || !undated) return FrameAdded::Duplicate;
    // A twin stored without a reception time takes this one's.
    if (!run(date_, true)) return std::nullopt;
    return FrameAdded::Dated;
}

// A frame stored in a batch is summarised when the batch commits; one stored on its own at once.
bool ArchiveWriter::summarise(const FrameToStore& frame) {
    QSqlDatabase& db = archive_.database();
    if (!inBatch_)
        if (const auto error = summaries_.begin(db)) return fail(*error);
    summaries_.add(frame.bytes, frame.size, frame.satelliteTime);
    if (!inBatch_)
        if (const auto error = summaries_.flush(db)) return fail(*error);
    return true;
}

bool ArchiveWriter::commitBatch() {
    if (const auto error = summaries_.flush(archive_.database())) {
        rollbackBatch();
        return fail(*error);
    }
    if (transaction_.exec(QStringLiteral("COMMIT"))) {
        inBatch_ = sourceInBatch_ = false;
        forgetKeys(); // other writers may add frames between two batches
        return true;
    }
    const QSqlError error = transaction_.lastError();
    rollbackBatch();
    return fail(error);
}

void ArchiveWriter::rollbackBatch() {
    if (inBatch_) transaction_.exec(QStringLiteral("ROLLBACK"));
    inBatch_ = false;
    forgetKeys();
    summaries_.forget();
    if (sourceInBatch_) sourceId_ = 0; // it went with the batch
    sourceInBatch_ = false;
}

} // namespace corvane
