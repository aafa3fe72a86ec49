// A log being read on the worker: the window paints and answers meanwhile, shows the log it
// showed before until the new one is read whole, a second File > Open replaces the first load
// cleanly, and leaving the program stops the load without a CSV.
#include "form1_fixture.h"
#include "job_lane.h"
#include "status_line.h"

#include "sample_log.h"

#include <QApplication>
#include <QFileInfo>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace corvane::testing {
namespace {

// Holds the next load that asks how much memory is left (the first thing a load of the window
// does, on the worker) once armed, until the test lets it go. Loads pass while it is not armed.
class Gate {
public:
    enum class Until {
        Released, // release() lets the load go
        Stopped,  // the window asking the load to stop lets it go
    };

    std::function<std::optional<qint64>()> hook() {
        return [this] {
            std::unique_lock lock(mutex_);
            if (!armed_) return std::optional<qint64>();
            armed_ = false;
            reached_ = true;
            changed_.notify_all();
            if (until_ == Until::Released) {
                changed_.wait(lock, [this] { return open_; });
            } else {
                lock.unlock();
                // Not a delay: the stop comes long before. Without one the load goes on, and the
                // test fails on its CSV instead of hanging.
                JobLane::waitForStop(std::chrono::seconds(20));
            }
            return std::optional<qint64>();
        };
    }
    void arm(Until until = Until::Released) {
        std::lock_guard lock(mutex_);
        armed_ = true;
        until_ = until;
        reached_ = open_ = false;
    }
    bool reached() {
        return QTest::qWaitFor(
            [this] {
                std::lock_guard lock(mutex_);
                return reached_;
            },
            10000);
    }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false, reached_ = false, open_ = false;
    Until until_ = Until::Released;
};

class Form1LoadingTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        eventIntervalMs = 0; // progress after every block of the log
        availableMemory = gate.hook();
    }
    // A log of several read blocks.
    QString writeLargeLog(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        samplelog::Options options;
        options.sizeBytes = 1200 * 1024;
        EXPECT_TRUE(samplelog::WriteSampleLog(file, options).ok);
        return path;
    }
    // File > Open without waiting for the load.
    void startOpening(const QString& path) {
        dialog.answer = path;
        action(QStringLiteral("MenuFileOpen"))->trigger();
    }

    Gate gate;
};

TEST_F(Form1LoadingTest, TheWindowAnswersWhileALogIsRead) {
    open(writeFile(QStringLiteral("small.kss"), TestLog(10)));
    const QString log = writeLargeLog(QStringLiteral("large.kss"));
    gate.arm();
    startOpening(log);
    ASSERT_TRUE(gate.reached());
    ASSERT_TRUE(form().isLoading());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // Events run: a timer fires, the navigator and the channels act on the log on screen.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
    showFrame(3);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#3 / 10"));
    QTest::mouseClick(find<QRadioButton>(QStringLiteral("Option1_28")), Qt::LeftButton);
    EXPECT_EQ(chartCaption(), QStringLiteral("Chan 28  [ U28 ]"));
    for (const char* name : {"MenuFileOpen", "MenuFileListen", "WriteTLMFile", "MnuCheckLimits"})
        EXPECT_TRUE(action(QLatin1String(name))->isEnabled()) << name;
    gate.release();
    waitForLoad();
    EXPECT_EQ(form().module().FramesLog, log);
    EXPECT_GT(form().module().FrameCount(), 10u);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("large.csv"))));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(text(QStringLiteral("Text2")),
              QStringLiteral("#1 / %1").arg(
                  QLocale(QLocale::English).toString(qlonglong(form().module().FrameCount()))))
        << "digits grouped as the locale groups them";
    EXPECT_TRUE(messages.shown.empty());
}

// The progress shows in the status line as the log is read, then as its CSV is written.
TEST_F(Form1LoadingTest, TheStatusLineShowsTheProgress) {
    const QString log = writeLargeLog(QStringLiteral("large.kss"));
    QStringList statuses;
    QObject::connect(find<StatusLine>(QStringLiteral("Text4")), &StatusLine::textChanged,
                     [&](const QString& text) { statuses << text; });
    open(log);
    const QString reading = QStringLiteral("Reading %1\u2026 ").arg(log);
    const QString writing =
        QStringLiteral("Writing %1\u2026 ").arg(dir.filePath(QStringLiteral("large.csv")));
    const auto seen = [&](const QString& start) {
        return std::any_of(statuses.begin(), statuses.end(), [&](const QString& s) {
            return s.startsWith(start) && s.endsWith(QLatin1Char('%'));
        });
    };
    EXPECT_TRUE(seen(reading)) << statuses.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(seen(writing)) << statuses.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(statuses.last(), log) << "the log alone once it is shown";
}

// A second File > Open while a load runs: the first stops without writing its CSV, the second
// is read and shown.
TEST_F(Form1LoadingTest, ASecondOpenReplacesTheFirstLoad) {
    const QString first = writeLargeLog(QStringLiteral("first.kss"));
    const QString second = writeFile(QStringLiteral("second.kss"), TestLog(7));
    gate.arm();
    startOpening(first);
    ASSERT_TRUE(gate.reached());
    startOpening(second);
    gate.release();
    waitForLoad();
    EXPECT_EQ(form().module().FramesLog, second);
    EXPECT_EQ(form().module().FrameCount(), 7u);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / 7"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("first.csv"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("second.csv"))));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(form().statusBar()->currentMessage(),
              QStringLiteral("Stopped reading %1: reading %2 instead.").arg(first, second));
}

// Jobs of another kind leave a load alone: an import and an export of the archive run beside it,
// and the log read is shown once it has been read.
TEST_F(Form1LoadingTest, ArchiveJobsLeaveALoadUnderWayAlone) {
    const QString log = writeLargeLog(QStringLiteral("large.kss"));
    const QString small = writeFile(QStringLiteral("small.kss"), TestLog(4));
    gate.arm();
    startOpening(log);
    ASSERT_TRUE(gate.reached());
    dialog.answers = {small};
    action(QStringLiteral("MenuArchiveImport"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 20000)) << "the import's summary";
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("small.kss: 4 added")))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(form().isLoading()) << "the load still waits at the gate";
    gate.release();
    waitForLoad();
    EXPECT_EQ(form().module().FramesLog, log);
    EXPECT_GT(form().module().FrameCount(), 4u);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("large.csv"))));
    EXPECT_EQ(messages.shown.size(), 1u);
}

// A job of a lane that has one under way is refused, and says so; the one under way finishes.
TEST_F(Form1LoadingTest, ASecondImportWhileOneRunsIsRefusedWithAMessage) {
    const QString first = writeFile(QStringLiteral("first.kss"), TestLog(5));
    const QString second = writeFile(QStringLiteral("second.kss"), TestLog(6));
    const QString archive = dir.filePath(QStringLiteral("archive.sqlite"));
    dialog.answers = {first};
    action(QStringLiteral("MenuArchiveImport"))->trigger();
    dialog.answers = {second}; // no event has run: the first import is still under way
    action(QStringLiteral("MenuArchiveImport"))->trigger();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].title, QStringLiteral("Busy"));
    EXPECT_EQ(
        messages.shown[0].text,
        QStringLiteral("Importing %1 into %2 is still under way, so importing %3 into %2 did not start. "
                       "Try again once it has ended.")
            .arg(first, archive, second));
    waitForLoad();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(messages.shown[1].text.contains(QStringLiteral("first.kss: 5 added")))
        << messages.shown[1].text.toStdString();
    EXPECT_FALSE(messages.shown[1].text.contains(QStringLiteral("second.kss")));
}

enum class Leave { FileExit, CloseButton };

class Form1LeaveTest : public Form1LoadingTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(Form1LeaveTest, LeavingDuringALoadStopsItWithoutACsv) {
    open(writeFile(QStringLiteral("small.kss"), TestLog(10)));
    const QString log = writeLargeLog(QStringLiteral("large.kss"));
    gate.arm(Gate::Until::Stopped); // the load goes on only once the window has told it to stop
    startOpening(log);
    ASSERT_TRUE(gate.reached());
    if (GetParam() == Leave::FileExit)
        action(QStringLiteral("MenuFileExit"))->trigger();
    else
        form().close();
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(form().isLoading());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("large.csv"))));
    EXPECT_EQ(form().module().FrameCount(), 10u); // the frames on screen were not touched
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, Form1LeaveTest, ::testing::Values(Leave::FileExit, Leave::CloseButton),
                         [](const ::testing::TestParamInfo<Leave>& info) {
                             return info.param == Leave::FileExit ? "FileExit" : "CloseButton";
                         });

} // namespace
} // namespace corvane::testing
