// A log being read: the window stays alive, nothing can start a second load or step through a
// half-read log, and leaving the program stops the load without a CSV.
#include "form1_fixture.h"

#include "sample_log.h"

#include <QApplication>
#include <QFileInfo>
#include <QRadioButton>
#include <QScrollBar>

#include <exception>
#include <functional>

namespace corvane::testing {
namespace {

class Form1LoadingTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        eventIntervalMs = 0; // let window events run after every block of the log
    }
    // A log of several read blocks, so that window events run while it is read.
    QString writeLargeLog(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        samplelog::Options options;
        options.sizeBytes = 1200 * 1024;
        EXPECT_TRUE(samplelog::WriteSampleLog(file, options).ok);
        return path;
    }
    // Runs probe once, the first time the load lets window events run. A control it cannot
    // find fails the test there, and the load goes on.
    void duringTheLoad(std::function<void()> probe) {
        const auto guarded = [probe = std::move(probe)] {
            try {
                probe();
            } catch (const std::exception&) {
            }
        };
        QMetaObject::invokeMethod(&form(), guarded, Qt::QueuedConnection);
    }
};

TEST_F(Form1LoadingTest, NothingCanActOnTheLogWhileItIsRead) {
    open(writeFile(QStringLiteral("small.kss"), TestLog(10)));
    const QString log = writeLargeLog(QStringLiteral("large.kss"));
    bool probed = false;
    duringTheLoad([&] {
        probed = true;
        EXPECT_TRUE(form().isLoading());
        for (const char* name : {"MenuFileOpen", "WriteTLMFile", "MnuCheckLimits"})
            EXPECT_FALSE(action(QLatin1String(name))->isEnabled()) << name;
        EXPECT_FALSE(find<QScrollBar>(QStringLiteral("HScroll1"))->isEnabled());
        EXPECT_FALSE(find<QRadioButton>(QStringLiteral("Option1_3"))->isEnabled());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        const QString status = text(QStringLiteral("Text4"));
        EXPECT_TRUE(status.startsWith(QStringLiteral("Reading ") + log)) << status.toStdString();
        EXPECT_TRUE(status.endsWith(QLatin1Char('%'))) << status.toStdString();
        // A second File > Open, even one that gets past the menu, starts nothing.
        action(QStringLiteral("MenuFileOpen"))->trigger();
        form().openLogFile(dir.filePath(QStringLiteral("small.kss")));
    });
    open(log);
    ASSERT_TRUE(probed);
    EXPECT_EQ(form().module().FramesLog, log);
    EXPECT_EQ(dialog.calls, 2);
    EXPECT_FALSE(form().isLoading());
    EXPECT_GT(form().module().FrameCount(), 10u);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("large.csv"))));
    for (const char* name : {"MenuFileOpen", "WriteTLMFile", "MnuCheckLimits"})
        EXPECT_TRUE(action(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(find<QScrollBar>(QStringLiteral("HScroll1"))->isEnabled());
    EXPECT_TRUE(find<QRadioButton>(QStringLiteral("Option1_3"))->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(text(QStringLiteral("Text2")), QStringLiteral("#1 / %1").arg(form().module().FrameCount()));
}

enum class Leave { FileExit, CloseButton };

class Form1LeaveTest : public Form1LoadingTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(Form1LeaveTest, LeavingDuringALoadStopsItWithoutACsv) {
    open(writeFile(QStringLiteral("small.kss"), TestLog(10)));
    const QString log = writeLargeLog(QStringLiteral("large.kss"));
    duringTheLoad([&] {
        if (GetParam() == Leave::FileExit)
            action(QStringLiteral("MenuFileExit"))->trigger();
        else
            form().close();
    });
    open(log);
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(form().isLoading());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("large.csv"))));
    EXPECT_EQ(form().module().FrameCount(), 10u); // the store was not touched
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, Form1LeaveTest, ::testing::Values(Leave::FileExit, Leave::CloseButton),
                         [](const ::testing::TestParamInfo<Leave>& info) {
                             return info.param == Leave::FileExit ? "FileExit" : "CloseButton";
                         });

} // namespace
} // namespace corvane::testing
