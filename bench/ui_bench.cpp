// Timings of the window on large logs, with the event loop running as it does for a user:
//   - the longest stall of the event loop while a 100 MB log loads (decode, CSV, chart), and
//     the longest gap between two updates of the progress shown;
//   - the longest stall over a sequence of logs in one window: the sample pass, the 100 MB log,
//     the pass, a 3-frame log, the 100 MB log, the 3-frame log;
//   - selecting a channel (chart rebuilt and repainted) with 1,000,000 frames;
//   - zoom and pan steps of the chart (reduced afresh and repainted) at 1,000,000 frames;
//   - opening, showing and charting the 150-frame sample pass;
//   - memory per stored frame;
//   - the station archive of a million frames shown (time, stalls, memory), and the chart steps
//     on its satellite-time axis;
//   - the longest stall while another program holds the archive and the window is asked to
//     import, export, show it, choose it and listen into it;
//   - the longest stall while another program holds the archive and the window shares its frames
//     (needs the tests' telemetry server: built with the tests).
//
//   QT_QPA_PLATFORM=offscreen build/bin/corvane_ui_bench [LOG]   (default: the 100 MB bench log)
//   CORVANE_BENCH_ONLY=small,select,zoom,load,sequence,archive,held picks some of them;
//   CORVANE_BENCH_ONLY=shown runs the archive of ten million frames shown without holding it
//   (bench_shown_archive.h), only when asked for.

#include "archive.h"
#include "archive_import.h"
#include "bench_archive.h"
#include "bench_logs.h"
#include "bench_shown_archive.h"
#include "bench_window.h"
#include "chart_view.h"
#include "export_dialog.h"
#include "file_dialog.h"
#include "form1.h"
#include "history_chart.h"
#include "listen_dialog.h"
#include "message_box.h"
#include "sharing_dialog.h"
#include "status_line.h"
#ifdef CORVANE_BENCH_SIDS
#include "sids_server.h"
#endif

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace corvane;
using namespace corvane::bench;

double Longest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// A million full frames in the frame store, channel 5 ramping with a spike now and then: the
// chart computes each point from its raw reading, as it does for a log.
struct MillionFrames {
    static constexpr std::size_t Count = 1000000;
    FrameStore store{Coefficients()};

    MillionFrames() {
        for (std::size_t r = 1; r <= Count; ++r) {
            const auto raw = std::uint16_t(r % 977 + (r % 100003 == 0 ? 2000 : 0));
            store.appendReadings(1254730530u + std::uint32_t(r) * 10, FrameKind::Full).setReading(5, raw);
        }
    }
    operator const FrameTable&() const { return store; }

private:
    static Calibrator Coefficients() {
        CalibTable calib;
        calib[5].A1 = 0.25;
        return Calibrator(calib);
    }
};

long RssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The longest stall of the event loop while it is watched: a timer every millisecond notes each
// gap, and with CORVANE_BENCH_VERBOSE one over 50 ms is printed with what during() says.
struct StallWatch {
    explicit StallWatch(const std::function<QString()>& during = {}) {
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [this, during] {
            const qint64 now = clock.elapsed();
            if (now - lastTick > 50 && qEnvironmentVariableIsSet("CORVANE_BENCH_VERBOSE"))
                std::printf("  stall of %lld ms ending at %lld ms%s\n", now - lastTick, now,
                            during ? qPrintable(QStringLiteral(", during \"%1\"").arg(during())) : "");
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
    }
    void start() {
        clock.restart();
        lastTick = 0;
        ticker.start();
    }

    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0;
    QTimer ticker;
};

// The window stays responsive while start() loads something on its worker: the time until the
// window shows it, the longest stall of the event loop, the longest gap between two progress
// updates, and the memory the frames took.
void Responsiveness(Form1& form, const QString& what, const std::function<void()>& start) {
    form.show();
    StallWatch stalls([&form] { return form.findChild<StatusLine*>(QStringLiteral("Text4"))->text(); });
    QElapsedTimer& clock = stalls.clock;
    clock.start();
    auto* status = form.findChild<StatusLine*>(QStringLiteral("Text4"));
    qint64 lastProgress = 0, longestProgressGap = 0;
    int updates = 0;
    const QMetaObject::Connection progress = QObject::connect(status, &StatusLine::textChanged, [&] {
        const qint64 now = clock.elapsed();
        if (updates++ > 0) longestProgressGap = std::max(longestProgressGap, now - lastProgress);
        lastProgress = now;
    });
    const long rssBefore = RssKb();
    QTimer::singleShot(0, [&] {
        stalls.start();
        start(); // read on the worker: the window goes on meanwhile
    });
    // Shown once the chart is drawn: a long log's values are computed after the load, between
    // events. The stalls are watched a little longer, over the first paint.
    const auto* chart = form.findChild<HistoryChart*>();
    QTimer drawn;
    drawn.setInterval(1);
    QObject::connect(&drawn, &QTimer::timeout, [&] {
        if (chart->pending()) return;
        drawn.stop();
        const qint64 total = clock.elapsed();
        QTimer::singleShot(50, [&, total] {
            stalls.ticker.stop();
            const double frames = double(form.module().FrameCount());
            std::printf("load %s: %.0f frames in %lld ms (chart drawn)\n", qPrintable(what), frames, total);
            std::printf("  longest event-loop stall: %lld ms\n", stalls.longest);
            std::printf("  longest gap between progress updates: %lld ms (%d updates)\n", longestProgressGap,
                        updates);
            const long rss = RssKb();
            std::printf("  memory: %.0f bytes per stored frame (resident set grew by %ld MB to %ld MB)\n",
                        double(rss - rssBefore) * 1024 / frames, (rss - rssBefore) / 1024, rss / 1024);
            QCoreApplication::quit();
        });
    });
    const QMetaObject::Connection finished =
        QObject::connect(&form, &Form1::loadFinished, &drawn, qOverload<>(&QTimer::start));
    QCoreApplication::exec();
    QObject::disconnect(progress);
    QObject::disconnect(finished);
}

void LoadResponsiveness(const QString& log) {
    QTemporaryDir folder;
    Form1 form(bench::WindowSetup(folder.path()));
    Responsiveness(form, QFileInfo(log).fileName(), [&] { form.openLogFile(log); });
}

// Steps on a chart on screen as the user makes them.
struct ChartSteps {
    HistoryChart& chart;

    void settle() {
        QCoreApplication::processEvents();
        while (chart.pending()) // a long log's values are computed between events
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        chart.view()->viewport()->repaint();
    }
    // One step as the user makes it: the event, the chart reduced afresh and painted.
    template <class Step> double timed(Step step) {
        QElapsedTimer t;
        t.start();
        step();
        settle();
        return double(t.nsecsElapsed()) / 1e6;
    }
    QWidget* viewport() { return chart.view()->viewport(); }
    QPoint plotCentre() {
        QChart* c = chart.view()->chart();
        return chart.view()->mapFromScene(c->mapToScene(c->plotArea().center()));
    }
    void wheel(int notches) {
        const QPointF at(plotCentre());
        QWheelEvent event(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    }
    void key(Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(chart.view(), &event);
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), viewport()->mapToGlobal(QPointF(at)), button, buttons, {});
        QApplication::sendEvent(viewport(), &event);
    }
};

// The chart as the window has it, on a window of its own, with a million frames.
struct ChartOnScreen {
    QWidget parent;
    HistoryChart chart{&parent};
    MillionFrames frames;
    ChartSteps steps{chart};

    ChartOnScreen() {
        chart.setGeometry(0, 0, 777, 273);
        parent.resize(800, 300);
        parent.show();
        chart.show(frames, 5);
        steps.settle();
    }
};

// One window opens log after log, the event loop running between them as it does for a user:
// the longest stall of each step, whatever the log before it left behind.
void LogSequence(const QString& big) {
    const QString pass = EnsureFramesLog(150), three = EnsureFramesLog(3);
    const QStringList logs{pass, big, pass, three, big, three};
    QTemporaryDir folder;
    Form1 form(bench::WindowSetup(folder.path()));
    form.show();
    QElapsedTimer clock;
    qint64 lastTick = 0;
    std::vector<qint64> stalls(std::size_t(logs.size()), 0);
    std::size_t step = 0;
    QTimer ticker;
    ticker.setInterval(1);
    auto* status = form.findChild<StatusLine*>(QStringLiteral("Text4"));
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - lastTick > 50 && qEnvironmentVariableIsSet("CORVANE_BENCH_VERBOSE"))
            std::printf("  stall of %lld ms ending at %lld ms, during \"%s\"\n", now - lastTick, now,
                        qPrintable(status->text()));
        stalls[step] = std::max(stalls[step], now - lastTick);
        lastTick = now;
    });
    std::function<void()> next = [&] { form.openLogFile(logs.at(qsizetype(step))); };
    QObject::connect(&form, &Form1::loadFinished, [&] {
        // The stall of putting the log on screen ends at the next tick, still in this step.
        QTimer::singleShot(200, [&] {
            if (++step < std::size_t(logs.size())) {
                next();
                return;
            }
            ticker.stop();
            std::printf("one window, log after log (longest event-loop stall of each):\n");
            qint64 longest = 0;
            for (std::size_t i = 0; i < stalls.size(); ++i) {
                std::printf("  %-22s %4lld ms\n", qPrintable(QFileInfo(logs.at(qsizetype(i))).fileName()),
                            stalls[i]);
                longest = std::max(longest, stalls[i]);
            }
            std::printf("  longest over the sequence: %lld ms\n", longest);
            QCoreApplication::quit();
        });
    });
    QTimer::singleShot(0, [&] {
        clock.start();
        lastTick = 0;
        ticker.start();
        next();
    });
    QCoreApplication::exec();
}

void ChartMillionFrames() {
    ChartOnScreen screen;
    std::vector<double> times(7);
    for (double& time : times)
        time = screen.steps.timed([&] { screen.chart.show(screen.frames, 5); });
    std::printf("select a channel with 1,000,000 frames (chart rebuilt and painted): %.1f ms median\n",
                Median(times));
}

// Zoom in with the wheel until at most narrowest is in view, out again to the whole, and pan
// by key and by drag across a wide and a narrow part: each step reduced afresh and painted.
void ZoomAndPan(ChartSteps& screen, double narrowest) {
    std::vector<double> zoomIn, zoomOut, panKeys, panDrag;
    screen.chart.showWholeLog();
    screen.settle();
    const AxisRange whole = screen.chart.frameRange();
    const double span = whole.to - whole.from;
    const auto inView = [&] { return screen.chart.frameRange().to - screen.chart.frameRange().from; };
    while (inView() > narrowest && zoomIn.size() < 200)
        zoomIn.push_back(screen.timed([&] { screen.wheel(1); }));
    while (inView() < span * 0.999 && zoomOut.size() < 200)
        zoomOut.push_back(screen.timed([&] { screen.wheel(-1); }));
    if (qEnvironmentVariableIsSet("CORVANE_BENCH_VERBOSE")) {
        std::printf("  zoom steps in, then out (ms):");
        for (const std::vector<double>* steps : {&zoomIn, &zoomOut})
            for (double t : *steps)
                std::printf(" %.0f", t);
        std::printf("\n");
    }
    for (double part : {0.1, 0.005}) { // many frames to a column, and a few
        screen.chart.showFrames(whole.from + 0.4 * span, whole.from + (0.4 + part) * span);
        screen.settle();
        for (int i = 0; i < 10; ++i)
            panKeys.push_back(screen.timed([&] { screen.key(Qt::Key_Right); }));
        QPoint at = screen.plotCentre();
        screen.mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        for (int i = 0; i < 20; ++i) {
            at -= QPoint(8, 0);
            panDrag.push_back(
                screen.timed([&] { screen.mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::RightButton); }));
        }
        screen.mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    }
    const auto report = [](const char* what, const std::vector<double>& t) {
        std::printf("  %-34s %3zu steps: %5.1f ms median, %5.1f ms longest\n", what, t.size(), Median(t),
                    Longest(t));
    };
    report("zoom in (wheel)", zoomIn);
    report("zoom out (wheel, to the whole)", zoomOut);
    report("pan (Right key)", panKeys);
    report("pan (right-button drag)", panDrag);
}

void ChartZoomAndPan() {
    ChartOnScreen screen;
    std::printf("chart steps with 1,000,000 frames (reduced afresh and painted), down to 4 frames:\n");
    ZoomAndPan(screen.steps, 4.5);
}

// The archive's summaries forgotten, as in an archive that never had them: the next Show Archive
// builds them on its worker first.
void ForgetSummaries(const QString& path) {
    Archive archive;
    if (archive.open(path, Archive::ReadWrite)) qFatal("cannot open %s", qPrintable(path));
    QSqlQuery(archive.database()).exec(QStringLiteral("DELETE FROM summary_state"));
}

// The station archive of a million frames shown in the window (Archive > Show Archive), first with
// its summaries to build, then as it is after; the chart of its eight months on the
// satellite-time axis explored down to a minute.
void ArchiveWindow() {
    const QString archive = EnsureMillionFrameArchive();
    QTemporaryDir folder;
    QSettings(QDir(folder.path()).filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        .setValue(QStringLiteral("archive/path"), archive);
    Form1 form(bench::WindowSetup(folder.path()));
    ForgetSummaries(archive);
    Responsiveness(
        form, QFileInfo(archive).fileName() + QStringLiteral(" (Show Archive, its summaries built first)"),
        [&] { form.findChild<QAction*>(QStringLiteral("MenuArchiveShow"))->trigger(); });
    Responsiveness(form, QFileInfo(archive).fileName() + QStringLiteral(" (Show Archive)"),
                   [&] { form.findChild<QAction*>(QStringLiteral("MenuArchiveShow"))->trigger(); });
    ChartSteps steps{*form.findChild<HistoryChart*>()};
    std::printf("chart steps on the archive's satellite-time axis (eight months, down to a minute):\n");
    ZoomAndPan(steps, 60);
}

void SmallLog() {
    const QString log = QDir(QDir::tempPath()).filePath(QStringLiteral("corvane-bench-pass.kss"));
    QFile::remove(log);
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/data/samples/pass.kss"), log);
    QTemporaryDir folder;
    Form1 form(bench::WindowSetup(folder.path()));
    form.show();
    std::vector<double> times;
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer t;
        t.start();
        QEventLoop loaded;
        QObject::connect(&form, &Form1::loadFinished, &loaded, &QEventLoop::quit);
        form.openLogFile(log); // on the worker: until the window shows it
        loaded.exec();
        form.findChild<QChartView*>(QStringLiteral("MSChart1"))->viewport()->repaint();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("open, show and chart the 150-frame pass: %.1f ms median\n", Median(times));
}

// The window's dialogs answered at once, and its messages kept quiet: nothing waits for a user.
struct QuietDialogs final : FileDialog, CriticalMessageBox, ExportDialog, ListenDialog {
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return {};
    }
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override {
        return {log};
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&, bool) override {
        return save;
    }
    void critical(QWidget*, const QString&, const QString& text) override { said << text; }
    void information(QWidget*, const QString&, const QString& text) override { said << text; }
    bool question(QWidget*, const QString&, const QString& text) override {
        said << text;
        return true;
    }
    std::optional<SatelliteTimeRange> ask(QWidget*, const SatelliteTimeRange& span) override { return span; }
    std::optional<ListenChoice> ask(QWidget*, const ListenChoice&) override { return listen; }
    QString log, save;
    std::optional<ListenChoice> listen;
    QStringList said;
};

constexpr int HoldMs = 3000;

// The other program: holds a write transaction on the archive for ms, then lets go.
int HoldArchive(const QString& archive, int ms) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(archive);
    if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"))) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    QThread::msleep(ms);
    return QSqlQuery(db).exec(QStringLiteral("COMMIT")) ? 0 : 1;
}

// Another program holds the archive while the window is asked for everything that touches it: each
// runs in its lane, and the window answers meanwhile.
void HeldArchive(const QString& self) {
    QTemporaryDir folder;
    const QString archive = QDir(folder.path()).filePath(QStringLiteral("archive.sqlite"));
    QuietDialogs dialogs;
    dialogs.log = QDir(folder.path()).filePath(QStringLiteral("pass.kss"));
    dialogs.save = QDir(folder.path()).filePath(QStringLiteral("export.csv"));
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/data/samples/pass.kss"), dialogs.log);
    {
        Archive created;
        if (created.open(archive, Archive::CreateOrOpen)) return;
        ImportLog(created, ImportRequest{dialogs.log});
    }
    QTcpServer silent; // a TNC that never sends: the recording's archive is what it waits for
    silent.listen(QHostAddress::LocalHost);
    dialogs.listen = ListenChoice{{QStringLiteral("127.0.0.1"), silent.serverPort()},
                                  QDir(folder.path()).filePath(QStringLiteral("live.kss"))};
    Form1Setup setup = bench::WindowSetup(folder.path());
    QSettings(setup.settingsFile, QSettings::IniFormat).setValue(QStringLiteral("archive/path"), archive);
    setup.fileDialog = &dialogs;
    setup.messageBox = &dialogs;
    setup.exportDialog = &dialogs;
    setup.listenDialog = &dialogs;
    Form1 form(setup);
    form.show();
    QEventLoop settle; // the first layout and paint are not what is measured
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    QProcess holder;
    holder.start(self, {QStringLiteral("--hold"), archive, QString::number(HoldMs)});
    if (!holder.waitForReadyRead(10000)) {
        std::printf("held archive: the holding process did not start\n");
        return;
    }
    StallWatch stalls;
    stalls.start();
    for (const char* command :
         {"MenuArchiveImport", "MenuArchiveExport", "MenuArchiveShow", "MenuFileListen"})
        QTimer::singleShot(0,
                           [&form, command] { form.findChild<QAction*>(QLatin1String(command))->trigger(); });
    QEventLoop held;
    QTimer::singleShot(HoldMs + 1000, &held, &QEventLoop::quit);
    held.exec();
    std::printf(
        "archive held by another program for %d ms: longest event-loop stall %lld ms while the window\n"
        "  imported, exported, showed and listened into it (%lld messages)\n",
        HoldMs, stalls.longest, qlonglong(dialogs.said.size()));
    holder.waitForFinished(10000);
}

void HeldArchiveWhileSharing(const QString& self);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0) {
        QCoreApplication app(argc, argv);
        return HoldArchive(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList only = qEnvironmentVariable("CORVANE_BENCH_ONLY").split(u',', Qt::SkipEmptyParts);
    const auto wanted = [&](const char* name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };
    const QString big = argc > 1                               ? QString::fromLocal8Bit(argv[1])
                        : wanted("load") || wanted("sequence") ? EnsureLog(100'000'000)
                                                               : QString();
    if (wanted("small")) SmallLog();
    if (wanted("select")) ChartMillionFrames();
    if (wanted("zoom")) ChartZoomAndPan();
    if (wanted("load")) LoadResponsiveness(big);
    if (wanted("sequence")) LogSequence(big);
    if (wanted("archive")) ArchiveWindow();
    if (wanted("held")) HeldArchive(QCoreApplication::applicationFilePath());
    if (wanted("held")) HeldArchiveWhileSharing(QCoreApplication::applicationFilePath());
    if (only.contains(QLatin1String("shown"))) ShownArchiveWindow();
    return 0;
}

namespace {

// Another program holds the archive (a write transaction) while the window shares its frames with
// a server on 127.0.0.1 that takes every one: the answers wait for the archive, the window must
// not. The window's longest stall meanwhile.
void HeldArchiveWhileSharing(const QString& self) {
#ifdef CORVANE_BENCH_SIDS
    struct SharingOn final : SharingDialog {
        std::optional<StationSettings> ask(QWidget*, const StationSettings&,
                                           const std::vector<ShareRefusal>&) override {
            return station;
        }
        StationSettings station;
    };
    QTemporaryDir folder;
    const QString archive = QDir(folder.path()).filePath(QStringLiteral("archive.sqlite"));
    QuietDialogs dialogs;
    dialogs.log = QDir(folder.path()).filePath(QStringLiteral("pass.kss"));
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/data/samples/pass.kss"), dialogs.log);
    {
        Archive created;
        if (created.open(archive, Archive::CreateOrOpen)) return;
        ImportLog(created, ImportRequest{dialogs.log});
        QSqlQuery received(created.database()); // received an hour ago, a second apart, and queued
        received.prepare(QStringLiteral("UPDATE frame SET received_ms = ? + id * 1000"));
        received.addBindValue(QDateTime::currentMSecsSinceEpoch() - 3600 * 1000);
        if (!received.exec() ||
            !received.exec(QStringLiteral("INSERT INTO share (frame) SELECT id FROM frame")))
            return;
    }
    testing::SidsServer server;
    if (!server.listen()) return;
    SharingOn sharing;
    sharing.station = {QStringLiteral("DL1ABC"), StationPosition{49.73145, 8.95564}, 99999, server.url(),
                       true};
    Form1Setup setup = bench::WindowSetup(folder.path());
    QSettings(setup.settingsFile, QSettings::IniFormat).setValue(QStringLiteral("archive/path"), archive);
    setup.messageBox = &dialogs;
    setup.sharingDialog = &sharing;
    Form1 form(setup);
    form.show();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    QProcess holder;
    holder.start(self, {QStringLiteral("--hold"), archive, QString::number(HoldMs)});
    if (!holder.waitForReadyRead(10000)) {
        std::printf("held archive while sharing: the holding process did not start\n");
        return;
    }
    StallWatch stalls;
    stalls.start();
    for (const char* command : {"MenuArchiveSharing", "MenuArchiveShareImported"})
        QTimer::singleShot(0,
                           [&form, command] { form.findChild<QAction*>(QLatin1String(command))->trigger(); });
    QEventLoop held;
    QTimer::singleShot(HoldMs + 1000, &held, &QEventLoop::quit);
    held.exec();
    std::printf(
        "archive held by another program for %d ms: longest event-loop stall %lld ms while the window\n"
        "  shared its frames (%zu requests answered; %s)\n",
        HoldMs, stalls.longest, server.requests().size(),
        qPrintable(form.findChild<QWidget*>(QStringLiteral("SharingStatus"))->property("text").toString()));
    holder.waitForFinished(10000);
#else
    (void)self;
    std::printf("held archive while sharing: not built (needs the tests' telemetry server)\n");
#endif
}

} // namespace
