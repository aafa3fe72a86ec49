#include "archive_writer.h"

#include "frame_hash.h"

#include <QVariant>

namespace corvane {

namespace {

QLatin1String KindName(FrameSource::Kind kind) {
    return kind == FrameSource::Log ? QLatin1String("log") : QLatin1String("tnc");
}

} // namespace

ArchiveWriter::ArchiveWriter(Archive& archive)
    : archive_(archive), find_(archive.database()), insert_(archive.database()), date_(archive.database()),
      transaction_(archive.database()) {
    find_.setForwardOnly(true);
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
    if (!find_.prepare(
            QStringLiteral("SELECT received_ms IS NULL, id FROM frame WHERE sat_time = :t AND hash = "
                           ":h AND bytes = :b LIMIT 1")))
        return fail(find_.lastError());
    if (!date_.prepare(
            QStringLiteral("UPDATE frame SET received_ms = :r WHERE sat_time = :t AND hash = :h AND "
                           "bytes = :b AND received_ms IS NULL")))
        return fail(date_.lastError());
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
// leaves no trace.
bool ArchiveWriter::addSource() {
    QSqlQuery query(archive_.database());
    query.prepare(QStringLiteral("INSERT INTO source (kind, name) VALUES (?, ?)"));
    query.addBindValue(KindName(source_.kind));
    query.addBindValue(source_.name);
    if (!query.exec()) return fail(query.lastError());
    sourceId_ = query.lastInsertId().toLongLong();
    sourceInBatch_ = true;
    return prepareInsert();
}

bool ArchiveWriter::beginBatch() {
    // The transaction's statements run as SQL: an error of QSqlDatabase::commit() does not keep
    // SQLite's code (a full disk, a lock), which the message names. IMMEDIATE takes the write lock
    // at once, waiting for another writer: a transaction that had begun by reading could not wait
    // for it later, and would fail at its first write.
    if (!transaction_.exec(QStringLiteral("BEGIN IMMEDIATE"))) return fail(transaction_.lastError());
    inBatch_ = true;
    return true;
}

std::optional<FrameAdded> ArchiveWriter::add(const FrameToStore& frame) {
    const QVariant time = qint64(frame.satelliteTime);
    const QVariant hash = FrameHash(frame.bytes, std::size_t(frame.size));
    // The bytes are bound where they are: nothing is copied.
    const QVariant bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(frame.bytes), frame.size);
    const QVariant received =
        frame.receivedMs ? QVariant(*frame.receivedMs) : QVariant(QMetaType(QMetaType::LongLong));
    const auto run = [&](QSqlQuery& query, bool withTime) {
        query.bindValue(QStringLiteral(":t"), time);
        query.bindValue(QStringLiteral(":h"), hash);
        query.bindValue(QStringLiteral(":b"), bytes);
        if (withTime) query.bindValue(QStringLiteral(":r"), received);
        return query.exec() || fail(query.lastError());
    };
    if (!run(find_, false)) return std::nullopt;
    if (!find_.next()) {
        if (find_.lastError().isValid()) {
            fail(find_.lastError());
            return std::nullopt;
        }
        find_.finish();
        if ((sourceId_ == 0 && !addSource()) || !run(insert_, true)) return std::nullopt;
        lastFrameId_ = insert_.lastInsertId().toLongLong();
        return FrameAdded::New;
    }
    const bool undated = find_.value(0).toBool();
    lastFrameId_ = find_.value(1).toLongLong();
    find_.finish();
    if (!frame.receivedMs || !undated) return FrameAdded::Duplicate;
    // A twin stored without a reception time takes this one's.
    if (!run(date_, true)) return std::nullopt;
    return FrameAdded::Dated;
}

bool ArchiveWriter::commitBatch() {
    if (transaction_.exec(QStringLiteral("COMMIT"))) {
        inBatch_ = sourceInBatch_ = false;
        return true;
    }
    const QSqlError error = transaction_.lastError();
    rollbackBatch();
    return fail(error);
}

void ArchiveWriter::rollbackBatch() {
    if (inBatch_) transaction_.exec(QStringLiteral("ROLLBACK"));
    inBatch_ = false;
    if (sourceInBatch_) sourceId_ = 0; // it went with the batch
    sourceInBatch_ = false;
}

} // namespace corvane
