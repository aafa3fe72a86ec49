#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace corvane::testing {

inline QString TestDataPath(const char* name) {
    return QStringLiteral(CORVANE_TEST_DATA "/") + QLatin1String(name);
}

// A committed fixture from tests/data.
inline QByteArray TestData(const char* name) {
    QFile f(TestDataPath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "missing fixture " << name;
    return f.readAll();
}

// Compares a whole output with its golden file and names the first line that differs.
inline ::testing::AssertionResult SameLines(const QByteArray& expected, const QByteArray& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    const QList<QByteArray> e = expected.split('\n'), a = actual.split('\n');
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = i < e.size() ? e[i] : "<end of file>";
        const QByteArray al = i < a.size() ? a[i] : "<end of file>";
        if (el != al)
            return ::testing::AssertionFailure()
                   << "line " << i + 1 << " differs:\n  expected: " << el.toStdString()
                   << "\n  actual:   " << al.toStdString();
    }
    return ::testing::AssertionFailure() << "outputs differ";
}

// The output against the golden file tests/data/name. With CORVANE_UPDATE_GOLDEN=1 in the
// environment the golden file is written from the output instead (scripts/regenerate-test-data).
inline ::testing::AssertionResult MatchesGolden(const char* name, const QByteArray& actual) {
    if (qEnvironmentVariableIntValue("CORVANE_UPDATE_GOLDEN") == 1) {
        QFile f(TestDataPath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(actual) != actual.size())
            return ::testing::AssertionFailure() << "cannot write " << name;
        return ::testing::AssertionSuccess();
    }
    return SameLines(TestData(name), actual);
}

} // namespace corvane::testing
