#pragma once

// The generated logs the benchmarks read, written beside them once and kept.

#include "sample_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace corvane::bench {

inline void WriteBenchLog(const QString& path, const samplelog::Options& options) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    samplelog::WriteSampleLog(f, options);
}

// A sample-style log of at least bytes bytes: bench-MB.kss.
inline QString EnsureLog(qint64 bytes) {
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("bench-%1.kss").arg(bytes / 1000000));
    if (QFileInfo(path).size() < bytes) {
        samplelog::Options options;
        options.sizeBytes = bytes;
        WriteBenchLog(path, options);
    }
    return path;
}

// A log of frames telemetry frames: bench-N-frames.kss.
inline QString EnsureFramesLog(int frames) {
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("bench-%1-frames.kss").arg(frames));
    if (!QFileInfo::exists(path)) {
        samplelog::Options options;
        options.frames = frames;
        WriteBenchLog(path, options);
    }
    return path;
}

// The middle of a benchmark's timings (the upper of the two middle ones of an even count).
inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The memory the process holds now (VmRSS), in bytes; 0 where it cannot be read.
inline qint64 ResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

} // namespace corvane::bench
