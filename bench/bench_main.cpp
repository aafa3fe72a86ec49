// Throughput of the decoding core on a large generated log: decoding into the store (MB/s) and
// writing the CSV (lines/s). The log is generated once into the build folder and reused.
//
//   build/bin/corvane_bench                        # 100 MB log
//   CORVANE_BENCH_MB=20 build/bin/corvane_bench    # a smaller one

#include "csv_writer.h"
#include "decode_log.h"
#include "sample_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

using namespace corvane;

class QuietOps final : public WindowOps {
public:
    explicit QuietOps(const Module1& m) : m_(m) {}
    void showCritical(const QString&, const QString& text) override { qFatal("%s", qPrintable(text)); }
    void relabelRows(const CalibTable&) override {}
    void markRows(RowMark) override {}
    bool letEventsRun(qint64, qint64) override { return true; }
    QString programFolder() const override { return QCoreApplication::applicationDirPath(); }
    QString channelName(int c) const override { return m_.Calib[std::size_t(c)].Name; }

private:
    const Module1& m_;
};

qint64 BenchBytes() {
    const int mb = qEnvironmentVariableIsSet("CORVANE_BENCH_MB")
                       ? qEnvironmentVariableIntValue("CORVANE_BENCH_MB")
                       : 100;
    return qint64(mb) * 1000 * 1000;
}

// The generated log, made once per size.
const QString& BenchLog() {
    static const QString path = [] {
        const QString p = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("bench-%1.kss").arg(BenchBytes() / 1000000));
        if (QFileInfo(p).size() < BenchBytes()) {
            QFile f(p);
            if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(p));
            samplelog::Options options;
            options.sizeBytes = BenchBytes();
            samplelog::WriteSampleLog(f, options);
        }
        return p;
    }();
    return path;
}

struct Loaded {
    Module1 m;
    QuietOps ops{m};
    LogStats stats;
    Loaded() {
        LoadCalibration(m, ops);
        m.InputPath = BenchLog();
        stats = DecodeLogFile(m, ops, m.InputPath).stats;
    }
};

void BM_DecodeLog(benchmark::State& state) {
    Module1 m;
    QuietOps ops(m);
    LoadCalibration(m, ops);
    const qint64 size = QFileInfo(BenchLog()).size();
    // The first load of a process also pays the kernel for zeroing the store's fresh memory;
    // that is in the end-to-end figure. This measures the decoding itself.
    DecodeLogFile(m, ops, BenchLog());
    for (auto _ : state) {
        const LogResult r = DecodeLogFile(m, ops, BenchLog());
        benchmark::DoNotOptimize(r.stats.stored);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["frames"] = double(m.FrameCount());
    state.counters["bytes_per_frame_stored"] = double(sizeof(FrameRecord));
}
BENCHMARK(BM_DecodeLog)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteCsv(benchmark::State& state) {
    static Loaded loaded;
    const TextForms forms(QLocale(QLocale::German, QLocale::Germany));
    for (auto _ : state) {
        const WriteResult r = WriteCsv(loaded.m, loaded.ops, forms);
        if (!r.ok) state.SkipWithError(qPrintable(r.error));
    }
    state.SetItemsProcessed(state.iterations() * qint64(loaded.m.FrameCount()));
    state.counters["lines"] = double(loaded.m.FrameCount());
}
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

// Formatting alone, without the file: the part of the CSV that scales with the values.
void BM_FormatCsvLines(benchmark::State& state) {
    static Loaded loaded;
    const TextForms forms(QLocale(QLocale::English, QLocale::UnitedStates));
    std::string out;
    for (auto _ : state) {
        out.clear();
        const std::size_t n = std::min<std::size_t>(loaded.m.FrameCount(), 50000);
        for (std::size_t i = 1; i <= n; ++i)
            AppendCsvLine(out, loaded.m.Frames.frame(i), forms);
        benchmark::DoNotOptimize(out.data());
        state.SetItemsProcessed(state.items_processed() + qint64(n));
    }
}
BENCHMARK(BM_FormatCsvLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
