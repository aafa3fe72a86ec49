// A CSV is written by one writer at a time: a recording holds its lock for as long as it records,
// a load while it writes the CSV whole. A second recorder and a load (the window's File > Open,
// corvane-decode) that would replace the CSV are refused, naming the process that records.

#include "batch_csv.h"
#include "file_names.h"
#include "files.h"
#include "frame_builder.h"
#include "live_recording.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace corvane {
namespace {

using namespace corvane::testing;

const QByteArray Full1 = Kiss(Frame(Triples(78), 1254730530));
const QByteArray Full2 = Kiss(Frame(Triples(78), 1254730590));

// This process as a lock names it.
QString ThisProcess() {
    return QStringLiteral("corvane_core_tests, process %1 on %2")
        .arg(QCoreApplication::applicationPid())
        .arg(QSysInfo::machineHostName());
}

class CsvLockTest : public ::testing::Test {
protected:
    void TearDown() override { RemoveContents(dir.path()); } // names that are not UTF-8
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // A recording of log under way, as corvane-decode --listen has it.
    LoadResult record(LiveRecording& recording, const QString& log) {
        RecordingRequest request{log, NumberedChannelNames(), Calibrator()};
        request.keepFrames = false;
        LoadResult r = recording.open(request);
        if (r.status == LoadResult::Done) {
            recording.begin();
            recording.streamStarted();
        }
        return r;
    }
    static bool feed(LiveRecording& recording, const QByteArray& bytes) {
        return recording.streamData(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    std::size_t(bytes.size()));
    }

    QTemporaryDir dir;
    const TextForms forms{QLocale::c()};
    LiveRecording recording{forms};
};

struct SecondCase {
    const char* name;
    const char* log; // what the second writer takes up
    std::function<LoadResult(const TextForms&, const QString& log)> write;
    const char* error;  // "@" the test folder, "%1" this process
    qsizetype csvLines; // in the recording's CSV afterwards, header included
};

class SecondWriter : public CsvLockTest, public ::testing::WithParamInterface<SecondCase> {};

TEST_P(SecondWriter, IsRefusedNamingTheRecordingProcess) {
    const SecondCase& c = GetParam();
    WriteFile(path("pass.kss"), Full1);
    WriteFile(path("pass.log"), Full1 + Full2);
    ASSERT_EQ(record(recording, path("pass.kss")).status, LoadResult::Done);
    EXPECT_TRUE(QFileInfo(path("pass.csv.lock")).isFile());
    const QByteArray csv = ReadFile(path("pass.csv"));

    const LoadResult second = c.write(forms, path(c.log));
    EXPECT_EQ(second.status, LoadResult::CannotWrite);
    EXPECT_EQ(second.error.toStdString(),
              QString::fromLatin1(c.error).replace('@', dir.path()).arg(ThisProcess()).toStdString());
    EXPECT_EQ(ReadFile(path("pass.csv")), csv) << "the recording's CSV is left alone";

    // The recording goes on into the CSV on disk; once it ends, the CSV may be written again.
    ASSERT_TRUE(feed(recording, Full2));
    EXPECT_EQ(ReadFile(path("pass.csv")).count('\n'), c.csvLines);
    recording.close();
    EXPECT_FALSE(QFileInfo::exists(path("pass.csv.lock")));
    EXPECT_EQ(c.write(forms, path(c.log)).status, LoadResult::Done);
}

LoadResult Load(const TextForms& forms, const QString& log) {
    return LoadLogFile(forms, {log, NumberedChannelNames(), Calibrator()});
}

LoadResult Stream(const TextForms& forms, const QString& log) {
    LoadRequest request{log, NumberedChannelNames(), Calibrator()};
    request.keepFrames = false;
    return LoadLogFile(forms, request);
}

LoadResult Record(const TextForms& forms, const QString& log) {
    LiveRecording second(forms);
    return second.open({log, NumberedChannelNames(), Calibrator()});
}

// The recorded log under another name: a hard link beside it, or in a folder of its own where
// its CSV and that CSV's lock have other names too.
LoadResult RecordAHardLink(const TextForms& forms, const QString& log) {
    QString folder = QFileInfo(log).absolutePath();
    if (folder.endsWith(QLatin1String("/sub"))) folder.chop(4);
    QDir().mkpath(QFileInfo(log).absolutePath());
    if (!QFileInfo::exists(log)) {
        EXPECT_EQ(::link(qPrintable(folder + QStringLiteral("/pass.kss")), qPrintable(log)), 0);
    }
    return Record(forms, log);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, SecondWriter,
    ::testing::Values(
        // The window's File > Open of the log being recorded.
        SecondCase{
            "OpenTheLog", "pass.kss", Load,
            "Cannot write @/pass.csv: %1 is recording into it or writing it (its lock: @/pass.csv.lock)", 3},
        // corvane-decode of it, or of another log whose CSV it is.
        SecondCase{
            "ConvertTheLog", "pass.kss", Stream,
            "Cannot write @/pass.csv: %1 is recording into it or writing it (its lock: @/pass.csv.lock)", 3},
        SecondCase{
            "ConvertALogOfTheSameCsv", "pass.log", Stream,
            "Cannot write @/pass.csv: %1 is recording into it or writing it (its lock: @/pass.csv.lock)", 3},
        // A second corvane-decode --listen, or the window's Listen.
        SecondCase{"RecordTheLog", "pass.kss", Record,
                   "Cannot write @/pass.kss: %1 is recording into it or writing its CSV (its lock: "
                   "@/pass.csv.lock)",
                   3},
        SecondCase{"RecordALogOfTheSameCsv", "pass.log", Record,
                   "Cannot write @/pass.log: %1 is recording into it or writing its CSV (its lock: "
                   "@/pass.csv.lock)",
                   3},
        SecondCase{"RecordAHardLinkToTheLog", "link.kss", RecordAHardLink,
                   "Cannot write @/link.kss: %1 is recording into this same file as @/pass.kss", 3},
        SecondCase{"RecordAHardLinkInAnotherFolder", "sub/pass.kss", RecordAHardLink,
                   "Cannot write @/sub/pass.kss: %1 is recording into this same file as @/pass.kss", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording that ended without freeing its lock (the process was killed) leaves a lock that
// the next writer takes over.
TEST_F(CsvLockTest, LockOfAnEndedProcessIsTakenOver) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    WriteFile(path("pass.csv.lock"),
              QByteArray::number(child) + "\ncorvane-decode\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    const QString log = WriteFile(path("pass.kss"), Full1);
    const LoadResult r = Stream(forms, log);
    EXPECT_EQ(r.status, LoadResult::Done) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("pass.csv.lock")));
}

// A lock that a process on another computer holds (the folder is shared) is never taken over,
// whether or not that process still runs: the message says it may be stale and how to remove it.
TEST_F(CsvLockTest, LockFromAnotherComputerIsKeptAndExplained) {
    const QByteArray lock = "4242\ncorvane-decode\nradio-2\n";
    WriteFile(path("pass.csv.lock"), lock);
    const QString log = WriteFile(path("pass.kss"), Full1);
    const char* stale =
        "the lock was made on radio-2, where this computer cannot see whether that process "
        "still runs, so it is never taken over: it may be stale. If nothing on radio-2 writes "
        "the CSV any more, remove the lock: rm @/pass.csv.lock";
    const std::pair<LoadResult (*)(const TextForms&, const QString&), QString> writers[] = {
        {Stream,
         QStringLiteral("Cannot write @/pass.csv: corvane-decode, process 4242 on radio-2 is recording "
                        "into it or writing it (its lock: @/pass.csv.lock); %1")},
        {Record,
         QStringLiteral("Cannot write @/pass.kss: corvane-decode, process 4242 on radio-2 is recording "
                        "into it or writing its CSV (its lock: @/pass.csv.lock); %1")}};
    for (const auto& [write, expected] : writers) {
        const LoadResult r = write(forms, log);
        EXPECT_EQ(r.status, LoadResult::CannotWrite);
        EXPECT_EQ(r.error.toStdString(),
                  expected.arg(QLatin1String(stale)).replace('@', dir.path()).toStdString());
        EXPECT_EQ(ReadFile(path("pass.csv.lock")), lock);
        EXPECT_FALSE(QFileInfo::exists(path("pass.csv")));
    }
}

struct PlantedCase {
    const char* name;
    std::function<void(const QString& lock)> plant;
};

class PlantedAtTheLock : public CsvLockTest, public ::testing::WithParamInterface<PlantedCase> {};

// In a shared folder another user may put something else where the lock goes: it is never
// opened (a pipe would hold the writer, a link would lead elsewhere) and never removed.
TEST_P(PlantedAtTheLock, IsRefusedWithoutOpeningIt) {
    const QString log = WriteFile(path("pass.kss"), Full1);
    WriteFile(path("victim.txt"), "victim");
    GetParam().plant(path("pass.csv.lock"));
    QElapsedTimer clock;
    clock.start();
    const LoadResult r = Stream(forms, log);
    EXPECT_LT(clock.elapsed(), 5000) << "never blocks";
    EXPECT_EQ(r.status, LoadResult::CannotWrite);
    EXPECT_EQ(r.error,
              QStringLiteral("Cannot write %1: the place of its lock %2 is taken by a file that is no lock")
                  .arg(path("pass.csv"), path("pass.csv.lock")));
    EXPECT_EQ(ReadFile(path("victim.txt")), "victim");
    EXPECT_FALSE(QFileInfo::exists(path("pass.csv")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlantedAtTheLock,
    ::testing::Values(PlantedCase{"Pipe", [](const QString& lock) { mkfifo(qPrintable(lock), 0600); }},
                      PlantedCase{"LinkToAFile",
                                  [](const QString& lock) {
                                      QFile::link(QFileInfo(lock).dir().filePath("victim.txt"), lock);
                                  }},
                      PlantedCase{"LinkToAPipe",
                                  [](const QString& lock) {
                                      mkfifo(qPrintable(lock + ".fifo"), 0600);
                                      QFile::link(lock + ".fifo", lock);
                                  }},
                      PlantedCase{"Folder", [](const QString& lock) { QDir().mkdir(lock); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Names that a lock file named after them could not have: a CSV name of 250 bytes (its lock's
// name would pass the file system's limit) and a folder whose name is not UTF-8.
TEST_F(CsvLockTest, AnyLegalNameHasALock) {
    const QByteArray folder = NativePath(dir.path()) + "/st\xe4tion";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    for (const QByteArray& name : {QByteArray(246, 'p') + ".kss", QByteArray("pass.kss")}) {
        const QString log = PathFromNative(folder + '/' + name);
        LiveRecording first(forms), second(forms);
        ASSERT_EQ(record(first, log).status, LoadResult::Done) << ShownPath(log).toStdString();
        const LoadResult refused = Record(forms, log);
        EXPECT_EQ(refused.status, LoadResult::CannotWrite);
        EXPECT_TRUE(refused.error.contains(ThisProcess())) << refused.error.toStdString();
        first.close();
        EXPECT_EQ(Record(forms, log).status, LoadResult::Done);
    }
    DIR* entries = ::opendir(folder.constData());
    ASSERT_NE(entries, nullptr);
    while (const dirent* entry = ::readdir(entries))
        EXPECT_FALSE(QByteArray(entry->d_name).endsWith(".lock"))
            << "a lock is left behind: " << entry->d_name;
    ::closedir(entries);
}

} // namespace
} // namespace corvane
