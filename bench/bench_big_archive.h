#pragma once

// The archive of ten million frames the window's and the archive's benchmarks read: ten years of
// six passes a day, generated straight into SQLite in bulk (an import of ten million frames would
// take most of an hour on a shared two-core machine) and kept beside the programs between runs.
// Its summaries are built with the shipped calibration by BuildSummaries, which is timed.

#include "archive.h"
#include "archive_schema.h"
#include "bench_logs.h"
#include "calibration.h"
#include "frame_hash.h"
#include "sample_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace corvane::bench {

constexpr qint64 BigArchiveFrames = 10000000;
constexpr std::uint32_t BigArchiveStart = 1254355200; // 2009-10-01 00:00:00 UTC
constexpr int PassesADay = 6;
constexpr int FramesAPass = 457; // one every 2 s: about 15 minutes

// A telemetry frame of time t whose readings move with n, full or short, without its closing FEND.
inline QByteArray BigArchiveFrame(std::uint32_t t, qint64 n, bool full) {
    std::vector<std::pair<int, int>> triples;
    triples.reserve(78);
    for (int c = 0; c < (full ? 78 : 55); ++c)
        triples.emplace_back(c, int((n * 7 + c * 131 + (n / FramesAPass) * 13) % 4096));
    return samplelog::TelemetryFrame(t, triples);
}

// The frame n's time: six passes a day at 4-hour steps with a few minutes' drift, a frame every 2 s.
inline std::uint32_t BigArchiveTime(qint64 n) {
    const qint64 pass = n / FramesAPass;
    const qint64 day = pass / PassesADay;
    const qint64 start =
        qint64(BigArchiveStart) + day * 86400 + (pass % PassesADay) * 14400 + (day * 37) % 1800;
    return std::uint32_t(start + (n % FramesAPass) * 2);
}

inline void Exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

// Writes the frames with the index made afterwards (faster than kept up row by row).
inline void GenerateBigArchive(const QString& path, qint64 frames) {
    {
        Archive made;
        if (made.open(path, Archive::CreateOrOpen)) qFatal("cannot create %s", qPrintable(path));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bulk"));
    db.setDatabaseName(path);
    if (!db.open()) qFatal("cannot open %s", qPrintable(path));
    {
        Exec(db, QStringLiteral("PRAGMA synchronous = OFF"));
        Exec(db, QStringLiteral("DROP INDEX frame_by_time"));
        Exec(db, QStringLiteral("INSERT INTO source (id, kind, name) VALUES (1, 'log', '/generated.kss')"));
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO frame (sat_time, received_ms, source, hash, bytes) "
                                      "VALUES (?, NULL, 1, ?, ?)"));
        QElapsedTimer timer;
        timer.start();
        for (qint64 n = 0; n < frames; ++n) {
            if (n % 200000 == 0) {
                if (n > 0) Exec(db, QStringLiteral("COMMIT"));
                Exec(db, QStringLiteral("BEGIN"));
                std::printf("  generating the archive of %lld frames: %lld (%.0f s)\n",
                            static_cast<long long>(frames), static_cast<long long>(n),
                            double(timer.elapsed()) / 1e3);
                std::fflush(stdout);
            }
            const std::uint32_t t = BigArchiveTime(n);
            const QByteArray bytes = BigArchiveFrame(t, n, n % 5 != 0);
            insert.bindValue(0, qint64(t));
            insert.bindValue(1, FrameHash(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          std::size_t(bytes.size())));
            insert.bindValue(2, bytes);
            if (!insert.exec()) qFatal("%s", qPrintable(insert.lastError().text()));
        }
        Exec(db, QStringLiteral("COMMIT"));
        Exec(db, QStringLiteral("CREATE INDEX frame_by_time ON frame (sat_time, hash)"));
        Exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bulk"));
}

// The milliseconds of a benchmark's reads, one by one.
struct Timing {
    std::vector<double> ms;
    void add(const QElapsedTimer& t) { ms.push_back(double(t.nsecsElapsed()) / 1e6); }
    double median() const { return Median(ms); }
    double most() const { return *std::max_element(ms.begin(), ms.end()); }
};

// The calibration file beside the programs, which the archive's summaries are built with.
inline Calibrator ShippedCalibration() {
    CalibTable table;
    const QString file =
        QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(CalibrationFileName));
    if (ReadCalibrationFile(file, table)) qFatal("cannot read %s", qPrintable(file));
    return Calibrator(table);
}

// The archive (bench-archive-10M.sqlite, or of CORVANE_BENCH_FRAMES frames), generated when
// missing or of another size.
inline QString EnsureBigArchive() {
    const qint64 frames = qEnvironmentVariableIsSet("CORVANE_BENCH_FRAMES")
                              ? qEnvironmentVariable("CORVANE_BENCH_FRAMES").toLongLong()
                              : BigArchiveFrames;
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString path =
        folder.filePath(QStringLiteral("bench-archive-%1.sqlite")
                            .arg(frames % 1000000 == 0 ? QStringLiteral("%1M").arg(frames / 1000000)
                                                       : QString::number(frames)));
    {
        Archive archive;
        if (QFile::exists(path) && !archive.open(path, Archive::ReadOnly) && archive.frameCount() == frames)
            return path;
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    GenerateBigArchive(path, frames);
    return path;
}

} // namespace corvane::bench
