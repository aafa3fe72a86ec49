#pragma once

// The archive of a million frames the benchmarks read, built beside them once and kept.

#include "archive.h"
#include "archive_import.h"
#include "bench_logs.h"

#include <cstdio>

namespace corvane::bench {

// An archive of a million frames and more (bench-archive-1M.sqlite): generated logs of 200,000
// frames each, one after the other in time (about 46 days each, eight months in all), imported
// once and kept.
inline QString EnsureMillionFrameArchive() {
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString path = folder.filePath(QStringLiteral("bench-archive-1M.sqlite"));
    Archive archive;
    if (archive.open(path, Archive::CreateOrOpen)) qFatal("cannot create %s", qPrintable(path));
    for (std::uint64_t seed = 1; archive.frameCount().value_or(0) < 1000000; ++seed) {
        const QString log = folder.filePath(QStringLiteral("bench-archive-part.kss"));
        samplelog::Options options;
        options.frames = 200000;
        options.seed = seed;
        options.start = 1254730530u + std::uint32_t(seed - 1) * 47u * 86400u;
        WriteBenchLog(log, options);
        std::printf("  building the archive of a million frames: log %llu\n",
                    static_cast<unsigned long long>(seed));
        if (ImportLog(archive, {log}).status != ImportResult::Done) qFatal("import failed");
        QFile::remove(log);
    }
    return path;
}

} // namespace corvane::bench
