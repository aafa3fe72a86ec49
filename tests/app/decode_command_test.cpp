// End to end: the corvane-decode program on a generated log, against committed CSV files.

#include "golden.h"
#include "sample_log.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

struct E2eCase {
    const char* name;
    const char* locale;
    const char* expected; // in tests/data
};

class DecodeCommand : public ::testing::TestWithParam<E2eCase> {};

TEST_P(DecodeCommand, WritesTheExpectedCsv) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile log(dir.filePath("pass.kss"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    samplelog::Options options;
    options.frames = 60;
    options.seed = 2009;
    const samplelog::Summary written = samplelog::WriteSampleLog(log, options);
    log.close();

    QProcess decode;
    decode.setProgram(QStringLiteral(CORVANE_DECODE));
    decode.setArguments({QStringLiteral("--locale"), QLatin1String(GetParam().locale), log.fileName()});
    decode.start();
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    EXPECT_EQ(
        QString::fromUtf8(decode.readAllStandardOutput()),
        QStringLiteral("%1: %2 telemetry frames stored, %3 other frames ignored, %4 dropped as malformed; "
                       "CSV %5\n")
            .arg(log.fileName())
            .arg(written.telemetryFrames)
            .arg(written.otherFrames - written.garbageFrames)
            .arg(written.garbageFrames + written.noiseRuns)
            .arg(dir.filePath("pass.csv")));

    QFile csv(dir.filePath("pass.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(MatchesGolden(GetParam().expected, csv.readAll()));
}

INSTANTIATE_TEST_SUITE_P(Locales, DecodeCommand,
                         ::testing::Values(E2eCase{"German", "de_DE", "pass-de_DE.csv"},
                                           E2eCase{"English", "en_US", "pass-en_US.csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
