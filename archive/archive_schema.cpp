#include "archive_schema.h"

#include <QSqlQuery>
#include <QStringList>

#include <array>
#include <vector>

namespace corvane {

namespace {

// Step k takes an archive from version k to k + 1. A later version appends its step and raises
// ArchiveVersion; the steps already here never change, since archives of every version exist.
const std::array<std::vector<const char*>, ArchiveVersion> Steps = {{
    // 0 -> 1: the frames and where they came from.
    {
        // Where frames came from: a log ("log", its absolute path) or a TNC ("tnc", host:port).
        "CREATE TABLE source ("
        " id INTEGER PRIMARY KEY,"
        " kind TEXT NOT NULL,"
        " name TEXT NOT NULL,"
        " UNIQUE (kind, name))",
        // Every telemetry frame once. id grows in the order frames were first stored; frames
        // are never deleted, so it is never reused. sat_time is the frame's own time stamp
        // (seconds since 1970 UTC), received_ms when the station received it (milliseconds since
        // 1970 UTC; NULL where unknown), hash the FrameHash of bytes, and bytes the frame from
        // its KISS type byte on, without the closing FEND.
        "CREATE TABLE frame ("
        " id INTEGER PRIMARY KEY,"
        " sat_time INTEGER NOT NULL,"
        " received_ms INTEGER,"
        " source INTEGER NOT NULL REFERENCES source (id),"
        " hash INTEGER NOT NULL,"
        " bytes BLOB NOT NULL)",
        // One index serves both the order of satellite time and the search for a frame's
        // stored twin (same time, same hash, then the bytes compared).
        "CREATE INDEX frame_by_time ON frame (sat_time, hash)",
    },
    // 1 -> 2: the queue of frames shared with the satellite team's telemetry server.
    {
        // A frame goes in once, before it is sent; id is the order of sending. state: 0 waiting
        // for the server's answer, 1 shared (the server took it), 2 refused (the server's reason
        // in reason, never sent again). answered_ms: when the answer came (ms since 1970 UTC).
        "CREATE TABLE share ("
        " id INTEGER PRIMARY KEY,"
        " frame INTEGER NOT NULL UNIQUE REFERENCES frame (id),"
        " state INTEGER NOT NULL DEFAULT 0,"
        " reason TEXT,"
        " answered_ms INTEGER)",
        // The frames still to send, in order, without reading those answered.
        "CREATE INDEX share_waiting ON share (id) WHERE state = 0",
    },
    // 2 -> 3: the summaries the window's chart and navigator read instead of every frame.
    {
        // Per interval of satellite time (level: its width in seconds; start: its first second)
        // the frames' count, their first and last time, and per shown channel the lowest, highest
        // and summed calibrated value, packed in stats (see archive_summary.h).
        "CREATE TABLE summary ("
        " level INTEGER NOT NULL,"
        " start INTEGER NOT NULL,"
        " stats BLOB NOT NULL,"
        " PRIMARY KEY (level, start)) WITHOUT ROWID",
        // The calibration the summaries were computed with (its coefficients as stored) and the
        // satellite time up to which (not included) they hold every frame; no row: not built.
        "CREATE TABLE summary_state ("
        " id INTEGER PRIMARY KEY CHECK (id = 1),"
        " calibration BLOB NOT NULL,"
        " built_through INTEGER NOT NULL)",
    },
    // 3 -> 4: the SatNOGS network's stations that heard a frame, and how far fetching reached.
    {
        // A station of the network as it names itself ("DL1ABC-JN49fr"); '' for a frame the
        // database's data export gives without naming who heard it.
        "CREATE TABLE observer ("
        " id INTEGER PRIMARY KEY,"
        " name TEXT NOT NULL UNIQUE)",
        // Who of the network heard a frame and when (ms since 1970 UTC), once an observer: the
        // frame itself is stored once, whoever heard it. The station's own reception stays in
        // frame.received_ms, which a network's copy never sets.
        "CREATE TABLE heard ("
        " frame INTEGER NOT NULL REFERENCES frame (id),"
        " observer INTEGER NOT NULL REFERENCES observer (id),"
        " received_ms INTEGER NOT NULL,"
        " PRIMARY KEY (frame, observer)) WITHOUT ROWID",
        // For each satellite fetched: the latest reception time of a run that ended whole; the next
        // run asks for what is newer.
        "CREATE TABLE network_fetch ("
        " satellite INTEGER PRIMARY KEY,"
        " through_ms INTEGER NOT NULL)",
    },
}};

std::optional<QSqlError> Run(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) return query.lastError();
    return std::nullopt;
}

// The version the archive has now, read inside the transaction that holds its write lock.
std::optional<int> VersionNow(QSqlDatabase& db, QSqlError* error) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *error = query.lastError();
        return std::nullopt;
    }
    return query.value(0).toInt();
}

} // namespace

std::optional<QSqlError> UpgradeArchive(QSqlDatabase& db) {
    // IMMEDIATE takes the write lock before the version is read: another program that opened the
    // same old archive at the same moment waits here, then finds it brought up to date already.
    if (auto error = Run(db, QStringLiteral("BEGIN IMMEDIATE"))) return error;
    QSqlError error;
    const auto version = VersionNow(db, &error);
    if (!version) {
        Run(db, QStringLiteral("ROLLBACK"));
        return error;
    }
    QStringList statements;
    if (*version < ArchiveVersion) {
        for (int step = *version; step < ArchiveVersion; ++step)
            for (const char* sql : Steps[std::size_t(step)])
                statements << QString::fromLatin1(sql);
        statements << QStringLiteral("PRAGMA application_id = %1").arg(ArchiveApplicationId)
                   << QStringLiteral("PRAGMA user_version = %1").arg(ArchiveVersion);
    }
    statements << QStringLiteral("COMMIT");
    for (const QString& sql : statements)
        if (auto failed = Run(db, sql)) {
            Run(db, QStringLiteral("ROLLBACK"));
            return failed;
        }
    return std::nullopt;
}

} // namespace corvane
