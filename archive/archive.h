#pragma once

// The station archive, for the window and the batch tool alike:
//   archive.h         Archive (one connection, on the thread that opened it), DefaultArchivePath()
//   archive_import.h  ImportLog(): a log's telemetry frames in, with progress, stop and a summary
//   archive_reader.h  ReadArchive(): a period (or all) into a FrameStore with reception times;
//                     ArchiveCursor: the frames one by one in satellite-time order
//   archive_export.h  ExportCsv(): a period as the CSV the converter writes
//   live_archive.h    LiveArchive: a FrameObserver for frames received live, committing on its
//                     own thread
// Every function works on its arguments alone, reports progress through a ProgressReport on the
// thread it runs on (false stops it cleanly) and needs no window: a window runs it on a worker
// thread that opens an Archive of its own, and closes it before the thread ends.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace corvane {

// A period of satellite time, both ends included: seconds since 1970 UTC, as frames carry it.
struct SatelliteTimeRange {
    std::uint32_t first = 0;
    std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
};

// Where the station archive lives unless the user picks another: archive.sqlite in the
// application data folder (~/.local/share/corvane-telemetry/archive.sqlite). The folder is
// named here rather than taken from the program's name, so that the window, corvane-decode
// and the tests agree on it.
QString DefaultArchivePath();

// How long a write waits for another program's write to the same archive before it fails.
constexpr int DefaultBusyTimeoutMs = 5000;

// A station archive: an SQLite file that keeps every telemetry frame the station received,
// once, with its satellite time, its reception time where known and where it came from.
// Calibrated values are never stored; they are computed from the frames' bytes when read.
//
// An Archive is one connection to the file, for the thread that opened it: open, use and close
// it on one thread (each thread that works on an archive opens its own). Opening looks at the
// file before SQLite does and refuses, without writing a byte, a file that is not an SQLite
// database, an empty or cut-short file, another program's database and an archive of a newer
// version; an archive is never deleted, truncated or overwritten. Every message names the
// file and what failed.
class Archive {
public:
    enum Mode {
        ReadOnly,     // it must exist; nothing is written (an older version is read as it is)
        ReadWrite,    // it must exist; an older version is brought up to date
        CreateOrOpen, // ReadWrite, and a new empty archive (and its folder) where none exists
    };

    Archive();
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Opens the archive at path; the message when it cannot. A write waits up to busyTimeoutMs
    // for another program that writes to the same archive.
    std::optional<QString> open(const QString& path, Mode mode, int busyTimeoutMs = DefaultBusyTimeoutMs);
    void close();

    bool isOpen() const { return db_.isOpen(); }
    const QString& path() const { return path_; }
    bool writable() const { return writable_; }

    // Telemetry frames held; nothing after a failure, which lastFailure() then names.
    std::optional<qint64> frameCount();
    // The satellite times of the first and the last frame (a period to offer); nothing for an
    // empty archive or after a failure (lastFailure() then says so).
    std::optional<SatelliteTimeRange> span();

    // The connection, for the parts of this library.
    QSqlDatabase& database() { return db_; }
    // "Cannot <doing> archive PATH: <what failed>", from an error of this connection.
    QString failure(const char* doing, const QSqlError& error) const;
    QString failure(const char* doing, const QString& reason) const;
    // The message of the last failure of open(), frameCount() or span().
    const QString& lastFailure() const { return lastFailure_; }

private:
    std::optional<QString> lookAt(const QString& path, Mode mode);
    std::optional<QString> connect(const QString& path, Mode mode, int busyTimeoutMs);
    std::optional<int> checkVersion();
    std::optional<QString> prepareForWriting(int version);

    QString connection_;
    QSqlDatabase db_;
    QString path_;
    bool writable_ = false;
    QString lastFailure_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> registered_; // the file, counted as open
};

} // namespace corvane
