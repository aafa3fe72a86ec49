#pragma once

// What a live recording is held against: the CSV the batch decoder writes for the same log, with
// the channels named Ch0 to Ch77.

#include "files.h"
#include "load_log.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::testing {

inline QStringList NumberedChannelNames() {
    QStringList names;
    for (int c = 0; c < ShownChannels; ++c)
        names << QStringLiteral("Ch%1").arg(c);
    return names;
}

// What the batch decoder makes of a log: its CSV and its counts.
struct BatchConversion {
    QByteArray csv;
    LogStats stats;
};

// The batch decoder's conversion of the log with these coefficients, from a copy of the log in a
// folder of its own.
inline BatchConversion ConvertCopy(const CalibTable& calib, const TextForms& forms, const QString& log) {
    QTemporaryDir other;
    const QString copy = other.filePath(QStringLiteral("copy.kss"));
    QFile::copy(log, copy);
    LoadRequest request{copy, NumberedChannelNames(), Calibrator(calib)};
    request.keepFrames = false;
    const LoadResult r = LoadLogFile(forms, request);
    EXPECT_EQ(r.status, LoadResult::Done) << r.error.toStdString();
    return {ReadFile(r.csvPath), r.stats};
}

// The CSV the batch decoder writes for the log with these coefficients.
inline QByteArray BatchCsv(const CalibTable& calib, const TextForms& forms, const QString& log) {
    return ConvertCopy(calib, forms, log).csv;
}

// Counts as a summary line has them: timestamp frames are none of them.
inline ::testing::AssertionResult SameCounts(const LogStats& expected, const LogStats& actual) {
    if (expected.stored == actual.stored && expected.ignored == actual.ignored &&
        expected.dropped == actual.dropped && expected.timestamps == actual.timestamps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "stored/ignored/dropped/timestamps " << expected.stored << "/" << expected.ignored << "/"
           << expected.dropped << "/" << expected.timestamps << " against " << actual.stored << "/"
           << actual.ignored << "/" << actual.dropped << "/" << actual.timestamps;
}

} // namespace corvane::testing
