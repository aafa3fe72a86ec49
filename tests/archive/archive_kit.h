#pragma once

// Test shorthands for the station archive: frames and timestamp frames as a log holds them, the
// rows of an archive as plain SQL reads them (not through the code under test), and a file's
// digest to show that a file was left as it was.

#include "files.h"
#include "frame_builder.h"
#include "kiss_writer.h"
#include "sqlite_rows.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::testing {

constexpr std::uint32_t Sep28 = 1254124800; // 2009-09-28 08:00:00 UTC
constexpr qint64 Sep28Ms = qint64(Sep28) * 1000;

// The KISS timestamp frame of ms, framed.
inline QByteArray Stamp(qint64 ms) {
    std::string out;
    AppendKissTimestamp(out, ms);
    return QByteArray::fromStdString(out);
}

// A full telemetry frame (closing FEND included) of time t; raw tells frames of one time apart.
inline QByteArray FullAt(std::uint32_t t, int raw = 100) {
    return Frame(Triples(78, {{0, raw}}), t);
}
inline QByteArray ShortAt(std::uint32_t t, int raw = 100) {
    return Frame(Triples(55, {{0, raw}}), t);
}
// Another station's packet: no telemetry.
inline QByteArray OtherFrame() {
    return Frame(Triples(4), 0, 0, "APRS", 0, "N0CALL", 0);
}

// A frame of the frame table, as it is stored.
struct Row {
    qint64 satTime = 0;
    std::optional<qint64> receivedMs;
    QString source; // "log:PATH" or "tnc:HOST:PORT"
    QByteArray bytes;

    bool operator==(const Row&) const = default;
};

inline void PrintTo(const Row& row, std::ostream* os) {
    *os << "{" << row.satTime << ", "
        << (row.receivedMs ? std::to_string(*row.receivedMs) : std::string("no reception time")) << ", "
        << row.source.toStdString() << ", " << row.bytes.size() << " bytes "
        << row.bytes.left(24).toHex().toStdString() << "...}";
}

// The row a frame (closing FEND included) becomes.
inline Row RowOf(const QByteArray& frame, std::optional<qint64> receivedMs, const QString& source) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(frame.constData());
    const qint64 time = qint64(b[17]) | qint64(b[18]) << 8 | qint64(b[19]) << 16 | qint64(b[20]) << 24;
    return {time, receivedMs, source, frame.chopped(1)};
}

// Every row of the archive in the order stored, read with a connection of its own.
inline std::vector<Row> Rows(const QString& archive) {
    return ReadRows<Row>(archive,
                         QStringLiteral("SELECT f.sat_time, f.received_ms, s.kind || ':' || s.name, f.bytes "
                                        "FROM frame f JOIN source s ON s.id = f.source ORDER BY f.id"),
                         [](const QSqlQuery& query) {
                             return Row{query.value(0).toLongLong(),
                                        query.value(1).isNull() ? std::nullopt
                                                                : std::optional(query.value(1).toLongLong()),
                                        query.value(2).toString(), query.value(3).toByteArray()};
                         });
}

// The file's bytes, digested: the same before and after shows a file left as it was.
inline QByteArray Digest(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) return file.isDir() ? "<folder>" : file.exists() ? "<not a file>" : "<missing>";
    return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex();
}

} // namespace corvane::testing
