#pragma once

// Test shorthands for sharing: frames put into a station archive with the archive's own writer,
// the sharing queue as plain SQL reads it (not through the code under test), and a station
// that sends to the test's server.

#include "archive.h"
#include "archive_writer.h"
#include "sqlite_rows.h"
#include "station_settings.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace corvane::testing {

// A Corvane telemetry frame as the archive keeps it (KISS type byte first), from TLMI-1 to
// PACB-1 with satellite time t and one channel: channel 0 reads raw.
inline QByteArray ArchivedFrame(std::uint32_t t, int raw = 100) {
    QByteArray bytes = QByteArray::fromHex("00A8989A92404062A082868440406303F0");
    for (int i = 0; i < 4; ++i)
        bytes += char(t >> (8 * i));
    bytes += char(0) + QByteArray(1, char(raw & 0xFF)) + QByteArray(1, char(raw >> 8));
    return bytes;
}

struct FrameIn {
    QByteArray bytes; // as the archive keeps it
    std::optional<qint64> receivedMs;
};

// Stores the frames in the archive at path (created when missing), in this order.
inline void StoreFrames(const QString& path, const std::vector<FrameIn>& frames) {
    Archive archive;
    ASSERT_EQ(archive.open(path, Archive::CreateOrOpen), std::nullopt);
    ArchiveWriter writer(archive);
    ASSERT_TRUE(writer.start({FrameSource::Log, QStringLiteral("/station/pass.kss")}))
        << writer.failure().toStdString();
    ASSERT_TRUE(writer.beginBatch());
    std::uint32_t t = 1254124800;
    for (const FrameIn& f : frames) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(f.bytes.constData());
        ASSERT_TRUE(writer.add({b, int(f.bytes.size()), t++, f.receivedMs}))
            << writer.failure().toStdString();
    }
    ASSERT_TRUE(writer.commitBatch()) << writer.failure().toStdString();
}

// n distinct frames received a second apart from 2009-09-28 08:00:00.042 UTC.
inline std::vector<FrameIn> Pass(int n) {
    std::vector<FrameIn> frames;
    frames.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        frames.push_back(
            {ArchivedFrame(1254124800u + std::uint32_t(i), 100 + i), 1254124800042 + qint64(i) * 1000});
    return frames;
}

// A row of the sharing queue.
struct QueueRow {
    qint64 frame = 0;
    int state = 0; // 0 waiting, 1 shared, 2 refused
    QString reason;
    bool operator==(const QueueRow&) const = default;
};

inline void PrintTo(const QueueRow& row, std::ostream* os) {
    *os << "{frame " << row.frame << ", state " << row.state << ", \"" << row.reason.toStdString() << "\"}";
}

// The queue in its order, read with a connection of its own.
inline std::vector<QueueRow> QueueRows(const QString& archive) {
    return ReadRows<QueueRow>(
        archive, QStringLiteral("SELECT frame, state, coalesce(reason, '') FROM share ORDER BY id"),
        [](const QSqlQuery& query) {
            return QueueRow{query.value(0).toLongLong(), query.value(1).toInt(), query.value(2).toString()};
        });
}

// A complete station that shares with url.
inline StationSettings TestStation(const QString& url) {
    StationSettings station;
    station.callSign = QStringLiteral("DL1ABC");
    station.position = StationPosition{49.73145, 8.95564};
    station.noradId = 99999;
    station.serverUrl = url;
    station.sharing = true;
    return station;
}

} // namespace corvane::testing
