// The sample-log generator against the decoder: whatever it claims to have written, the
// decoder must find, and the same options must give the same bytes.

#include "load_log.h"
#include "sample_log.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct GeneratorCase {
    const char* name;
    int frames;
    std::uint64_t seed;
    // BySize gives no frame count, only a target size of the log in bytes.
    qint64 sizeBytes;
};

class SampleLog : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(SampleLog, DecoderFindsWhatTheGeneratorWrote) {
    const GeneratorCase& c = GetParam();
    samplelog::Options options;
    options.frames = c.frames;
    options.seed = c.seed;
    options.sizeBytes = c.sizeBytes;

    QTemporaryDir dir;
    QFile log(dir.filePath("gen.kss"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    const samplelog::Summary s = samplelog::WriteSampleLog(log, options);
    log.close();
    ASSERT_TRUE(s.ok);
    // The generator must have written escaped bytes and short frames, so every case exercises the
    // decoder on them.
    EXPECT_GT(s.escapes, 0);
    EXPECT_GT(s.shortFrames, 0);

    const LoadResult r = LoadLogFile(TextForms(QLocale::c()), {.log = log.fileName()});
    // Each telemetry frame is stored. Other frames, except the garbage ones, are ignored. Garbage
    // frames and runs of noise are the ones counted as dropped.
    EXPECT_EQ(r.stats.stored, s.telemetryFrames);
    EXPECT_EQ(r.stats.ignored, s.otherFrames - s.garbageFrames);
    EXPECT_EQ(r.stats.dropped, s.garbageFrames + s.noiseRuns);

    QBuffer again;
    again.open(QIODevice::WriteOnly);
    // A second log from the same options, written to memory, must equal the file byte for byte, so
    // generation depends only on the options.
    samplelog::WriteSampleLog(again, options);
    // The file was closed after writing, so it is reopened read-only to compare its bytes.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.data(), log.readAll()) << "same options, same bytes";
}

INSTANTIATE_TEST_SUITE_P(Options, SampleLog,
                         ::testing::Values(GeneratorCase{"DefaultPass", 150, 1, 0},
                                           GeneratorCase{"OtherSeed", 400, 7, 0},
                                           GeneratorCase{"BySize", 0, 3, 2000000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sample shipped in the source tree must be exactly the default output, so changing the
// generator's defaults means writing that file again.
TEST(SampleLog, ShippedPassIsTheDefaultOutput) {
    QFile shipped(QStringLiteral(CORVANE_SOURCE_DIR "/data/samples/pass.kss"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QBuffer generated;
    generated.open(QIODevice::WriteOnly);
    samplelog::WriteSampleLog(generated, samplelog::Options());
    EXPECT_EQ(generated.data(), shipped.readAll());
}

TEST(SampleLog, KissFrameEscapesFendAndFesc) {
    // FEND (C0) becomes DB DC and FESC (DB) becomes DB DD, and the frame is wrapped in a FEND on
    // each side.
    EXPECT_EQ(samplelog::KissFrame(QByteArray::fromHex("00c041db42")).toHex(), "c000dbdc41dbdd42c0");
}

} // namespace
} // namespace corvane
