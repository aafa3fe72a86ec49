#pragma once

// Shorthands of the summaries' tests: calibrations with known values, logs of passes, and what
// the frames of a period hold computed from the frames themselves (read whole with ReadArchive,
// the road Show Archive took before it read summaries).

#include "archive.h"
#include "archive_import.h"
#include "archive_kit.h"
#include "archive_reader.h"
#include "archive_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corvane::testing {

// Every channel c: a0 + a1 * raw (a straight line, so values are written out easily).
inline Calibrator LinearCalibration(double a0, double a1) {
    CalibTable table;
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c].A0 = a0;
        table[c].A1 = a1;
    }
    return Calibrator(table);
}

// A curve that is not monotonic, so the lowest value is not that of the lowest reading.
inline Calibrator CurvedCalibration() {
    CalibTable table;
    for (std::size_t c = 0; c < table.size(); ++c) {
        table[c].A0 = double(c);
        table[c].A1 = 0.75;
        table[c].A2 = -0.0004;
        table[c].A3 = 1e-8;
    }
    return Calibrator(table);
}

// A frame whose readings vary with i, full or short (which carries 55 channels: the others read 0).
inline QByteArray VariedFrame(std::uint32_t time, int i, bool full) {
    std::vector<Triple> triples = Triples(full ? 78 : 55);
    for (Triple& t : triples)
        t.raw = (t.channel * 37 + i * 101) % 4096;
    return Frame(triples, time);
}

// What the frames of range hold, from the frames read whole.
inline SummaryStats StatsFromFrames(Archive& archive, const Calibrator& calibrator,
                                    const SatelliteTimeRange& range) {
    ArchiveReadRequest request;
    request.calibrator = calibrator;
    request.range = range;
    const ArchiveReadResult read = ReadArchive(archive, request);
    EXPECT_EQ(read.status, ArchiveReadResult::Done) << read.error.toStdString();
    SummaryStats stats;
    double values[ShownChannels];
    for (std::size_t n = 1; n <= read.frames.count(); ++n) {
        read.frames.values(n, values);
        stats.add(read.frames.time(n), values);
    }
    return stats;
}

// Lowest and highest exactly; the sum up to the rounding of adding in another order.
inline void ExpectSameStats(const SummaryStats& actual, const SummaryStats& expected) {
    ASSERT_EQ(actual.count, expected.count);
    if (expected.count == 0) return;
    EXPECT_EQ(actual.first, expected.first);
    EXPECT_EQ(actual.last, expected.last);
    for (int c = 0; c < ShownChannels; ++c) {
        SCOPED_TRACE(c);
        const auto i = std::size_t(c);
        EXPECT_EQ(actual.min[i], expected.min[i]);
        EXPECT_EQ(actual.max[i], expected.max[i]);
        EXPECT_NEAR(actual.sum[i], expected.sum[i], 1e-9 * (1 + std::abs(expected.sum[i])));
    }
}

} // namespace corvane::testing
