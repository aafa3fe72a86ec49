// Timings of the window on large logs, with the event loop running as it does for a user:
//   - the longest stall of the event loop while a 100 MB log loads (decode, CSV, chart), and
//     the longest gap between two updates of the progress shown;
//   - selecting a channel (chart rebuilt and repainted) with 1,000,000 frames in the store;
//   - opening, showing and charting the 150-frame sample pass;
//   - memory per stored frame.
//
//   QT_QPA_PLATFORM=offscreen build/bin/corvane_ui_bench [LOG]   (default: the 100 MB bench log)

#include "form1.h"
#include "history_chart.h"
#include "sample_log.h"

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace corvane;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long RssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

QString EnsureLog(qint64 bytes) {
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("bench-%1.kss").arg(bytes / 1000000));
    if (QFileInfo(path).size() < bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        samplelog::Options options;
        options.sizeBytes = bytes;
        samplelog::WriteSampleLog(f, options);
    }
    return path;
}

void LoadResponsiveness(const QString& log) {
    Form1 form(QCoreApplication::applicationDirPath());
    form.show();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - lastTick > 50 && qEnvironmentVariableIsSet("CORVANE_BENCH_VERBOSE"))
            std::printf("  stall of %lld ms ending at %lld ms, during \"%s\"\n", now - lastTick, now,
                        qPrintable(form.findChild<QLineEdit*>(QStringLiteral("Text4"))->text()));
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    auto* status = form.findChild<QLineEdit*>(QStringLiteral("Text4"));
    qint64 lastProgress = 0, longestProgressGap = 0;
    int updates = 0;
    QObject::connect(status, &QLineEdit::textChanged, [&] {
        const qint64 now = clock.elapsed();
        if (updates++ > 0) longestProgressGap = std::max(longestProgressGap, now - lastProgress);
        lastProgress = now;
    });
    const long rssBefore = RssKb();
    QTimer::singleShot(0, [&] {
        clock.restart();
        lastTick = 0;
        ticker.start();
        form.openLogFile(log);
        const qint64 total = clock.elapsed();
        QTimer::singleShot(50, [&, total] {
            ticker.stop();
            const double frames = double(form.module().FrameCount());
            std::printf("load %s: %.0f frames in %lld ms\n", qPrintable(QFileInfo(log).fileName()), frames,
                        total);
            std::printf("  longest event-loop stall: %lld ms\n", longestStall);
            std::printf("  longest gap between progress updates: %lld ms (%d updates)\n", longestProgressGap,
                        updates);
            std::printf("  memory: %.0f bytes per stored frame (resident set grew by %ld MB)\n",
                        double(RssKb() - rssBefore) * 1024 / frames, (RssKb() - rssBefore) / 1024);
            QCoreApplication::quit();
        });
    });
    QCoreApplication::exec();
}

void ChartMillionFrames() {
    CalibTable calib;
    calib[5].A1 = 0.25;
    FrameStore store{Calibrator(calib)};
    for (std::size_t r = 1; r <= 1000000; ++r)
        store.appendReadings(std::uint32_t(r), FrameKind::Full).setReading(5, std::uint16_t(r % 977));
    QWidget parent;
    parent.resize(800, 300);
    HistoryChart chart(&parent, QRect(0, 0, 777, 273));
    parent.show();
    chart.show(store, 5);
    chart.view()->viewport()->repaint();
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        chart.show(store, 5);
        chart.view()->viewport()->repaint();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("select a channel with 1,000,000 frames (chart rebuilt and painted): %.1f ms median\n",
                Median(times));
}

void SmallLog() {
    const QString log = QDir(QDir::tempPath()).filePath(QStringLiteral("corvane-bench-pass.kss"));
    QFile::remove(log);
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/data/samples/pass.kss"), log);
    Form1 form(QCoreApplication::applicationDirPath());
    form.show();
    std::vector<double> times;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer t;
        t.start();
        form.openLogFile(log);
        form.findChild<QChartView*>(QStringLiteral("MSChart1"))->viewport()->repaint();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("open, show and chart the 150-frame pass: %.1f ms median\n", Median(times));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SmallLog();
    ChartMillionFrames();
    LoadResponsiveness(argc > 1 ? QString::fromLocal8Bit(argv[1]) : EnsureLog(100'000'000));
    return 0;
}
