// Throughput of the decoding core on a large generated log: decoding into the store (MB/s) and
// writing the CSV (lines/s). The log is generated once into the build folder and reused.
//
//   build/bin/corvane_bench                        # 100 MB log
//   CORVANE_BENCH_MB=20 build/bin/corvane_bench    # a smaller one

#include "bench_logs.h"
#include "csv_writer.h"
#include "load_log.h"
#include "module1.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

using namespace corvane;

// A benchmark has no window: a calibration failure ends it.
class QuietOps final : public WindowOps {
public:
    void showCritical(const QString&, const QString& text) override { qFatal("%s", qPrintable(text)); }
};

QString ProgramCalibration() {
    return CalibrationPath(QCoreApplication::applicationDirPath());
}

QStringList ChannelNames(const CalibTable& calib) {
    QStringList names;
    for (int c = 0; c < ShownChannels; ++c)
        names << calib[std::size_t(c)].Name;
    return names;
}

// Reads a log into the store the way a load does, without its CSV.
LogStats ReadIntoStore(Module1& m, const QString& path) {
    LogFileSource source(path);
    if (source.open()) qFatal("cannot read %s", qPrintable(path));
    FrameStore store{Calibrator(m.Calib)};
    FrameRoad road(store);
    std::vector<std::uint8_t> block(256 * 1024);
    road.start();
    for (qint64 n; (n = source.read(block.data(), qint64(block.size()))) > 0;)
        road.feed(block.data(), std::size_t(n));
    road.finish();
    m.Frames.swap(store);
    return road.stats();
}

qint64 BenchBytes() {
    const int mb = qEnvironmentVariableIsSet("CORVANE_BENCH_MB")
                       ? qEnvironmentVariableIntValue("CORVANE_BENCH_MB")
                       : 100;
    return qint64(mb) * 1000 * 1000;
}

// The generated log, made once per size.
const QString& BenchLog() {
    static const QString path = bench::EnsureLog(BenchBytes());
    return path;
}

struct Loaded {
    Module1 m;
    QuietOps ops;
    LogStats stats;
    Loaded() {
        LoadCalibration(m, ops, ProgramCalibration());
        stats = ReadIntoStore(m, BenchLog());
    }
};

void BM_DecodeLog(benchmark::State& state) {
    Module1 m;
    QuietOps ops;
    LoadCalibration(m, ops, ProgramCalibration());
    const qint64 size = QFileInfo(BenchLog()).size();
    // The first load of a process also pays the kernel for zeroing the store's fresh memory;
    // that is in the end-to-end figure. This measures the decoding itself.
    ReadIntoStore(m, BenchLog());
    for (auto _ : state) {
        const LogStats stats = ReadIntoStore(m, BenchLog());
        benchmark::DoNotOptimize(stats.stored);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["frames"] = double(m.FrameCount());
    state.counters["bytes_per_frame_stored"] = double(m.Frames.bytes()) / double(m.FrameCount());
}
BENCHMARK(BM_DecodeLog)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the store holds for a million frames of one kind: bytes per frame, chunks included.
void BM_StoreBytesPerFrame(benchmark::State& state) {
    const auto kind = FrameKind(state.range(0));
    constexpr std::size_t Frames = 1000000;
    double bytesPerFrame = 0;
    for (auto _ : state) {
        FrameStore store;
        for (std::size_t n = 0; n < Frames; ++n) {
            if (kind == FrameKind::Other)
                store.appendOther(std::uint32_t(n));
            else
                store.appendReadings(std::uint32_t(n), kind).setReading(0, 1);
        }
        bytesPerFrame = double(store.bytes()) / Frames;
    }
    state.SetLabel(kind == FrameKind::Full ? "full" : kind == FrameKind::Short ? "short" : "other length");
    state.counters["bytes_per_frame"] = bytesPerFrame;
}
BENCHMARK(BM_StoreBytesPerFrame)
    ->Arg(int(FrameKind::Full))
    ->Arg(int(FrameKind::Short))
    ->Arg(int(FrameKind::Other))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_WriteCsv(benchmark::State& state) {
    static Loaded loaded;
    const TextForms forms(QLocale(QLocale::German, QLocale::Germany));
    const QString csv = CsvPathFor(BenchLog());
    const QStringList names = ChannelNames(loaded.m.Calib);
    for (auto _ : state) {
        const WriteResult r = WriteCsv(csv, loaded.m.Frames, names, forms, {.logPath = BenchLog()});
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
            AppendCsvLine(out, loaded.m.Frames, i, forms);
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
