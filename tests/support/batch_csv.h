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

// The CSV the batch decoder writes for the log with these coefficients, read from a copy of the
// log in a folder of its own.
inline QByteArray BatchCsv(const CalibTable& calib, const TextForms& forms, const QString& log) {
    QTemporaryDir other;
    const QString copy = other.filePath(QStringLiteral("copy.kss"));
    QFile::copy(log, copy);
    const LoadResult r = LoadLogFile(forms, {copy, NumberedChannelNames(), Calibrator(calib)});
    EXPECT_EQ(r.status, LoadResult::Done) << r.error.toStdString();
    return ReadFile(r.csvPath);
}

} // namespace corvane::testing
