// Output files under hostile conditions: a full disk, a device as target, and a process killed
// while it writes. The previous file is either kept whole or replaced whole.

#include "csv_writer.h"
#include "full_disk.h"
#include "temp_file.h"
#include "tlm_writer.h"
#include "value_table.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(BadTarget, DeviceIsNeverReplaced) {
    struct stat before {};
    ASSERT_EQ(stat("/dev/full", &before), 0);
    const WriteResult r = WriteFileSafely("/dev/full", "/tmp/pass.kss", [](std::string& out) {
        out = "data";
        return Produced::Done;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Cannot write /dev/full: it is not a regular file");
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// Hostile targets in a folder that others may write to: links planted at the output's path and
// files that a run must never replace. Each is refused with a message that names the target,
// and every file of the folder (links, what they point to, the log, the calibration, an earlier
// output) is left as it was, with no temporary file behind.
class HostileTarget : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("etc"));
        for (const char* name :
             {"victim.txt", "pass.kss", "cal.csv", "etc/CorvaneCoef.csv", "a.kss", "a.txt", "a.csv"})
            Write(dir.filePath(name), QByteArray(name) + " as it was\n");
        // The installed layout: the calibration beside the program is a link into etc/.
        ASSERT_TRUE(QFile::link("etc/CorvaneCoef.csv", dir.filePath("CorvaneCoef.csv")));
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Every entry of the folder: name, where a link points, and the bytes of a file.
    QStringList Snapshot() const {
        QStringList entries;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QString entry = info.filePath();
            if (info.isSymLink())
                entry += " -> " + QFile::symLinkTarget(info.filePath());
            else if (info.isFile())
                entry += ": " + QString::fromLatin1(Read(info.filePath()));
            entries << entry;
        }
        entries.sort();
        return entries;
    }
    QTemporaryDir dir;
};

struct HostileCase {
    const char* name;
    const char* target; // the output in the test folder
    const char* link;   // what a link planted at the target points to; nullptr: no link
    WriteResult (*write)(const QString& folder);
    const char* reason; // after "Cannot write @/TARGET: ", "@" for the test folder
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

WriteResult Csv(const QString& folder) {
    return WriteCsv(folder + "/pass.csv", ValueTable(), {}, TextForms(QLocale::c()),
                    {.logPath = folder + "/pass.kss"});
}

WriteResult Tlm(const QString& folder) {
    return WriteTlmFile(folder + "/pass.kss", TlmContent());
}

std::function<Produced(std::string&)> SomeBytes() {
    return [](std::string& out) {
        out = "new bytes\r\n";
        return Produced::Done;
    };
}

// corvane-decode --calibration cal.csv cal.kss
WriteResult CsvOverTheCalibration(const QString& folder) {
    return WriteFileSafely(folder + "/cal.csv",
                           {LogBeingRead(folder + "/cal.kss"), CalibrationInUse(folder + "/cal.csv")},
                           SomeBytes());
}

// A log named CorvaneCoef.kss in the program's folder, where the calibration file is a link.
WriteResult CsvOverTheInstalledCalibration(const QString& folder) {
    return WriteFileSafely(
        folder + "/CorvaneCoef.csv",
        {LogBeingRead(folder + "/CorvaneCoef.kss"), CalibrationInUse(folder + "/CorvaneCoef.csv")},
        SomeBytes());
}

// corvane-decode a.kss a.txt: a.txt maps to the CSV that a.kss wrote.
WriteResult SecondLogWithTheSameCsv(const QString& folder) {
    return WriteFileSafely(folder + "/a.csv",
                           {LogBeingRead(folder + "/a.txt"),
                            WrittenEarlierInThisRun(folder + "/a.csv", folder + "/a.kss", folder + "/a.txt")},
                           SomeBytes());
}

class HostileTargets : public HostileTarget, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileTargets, RefusedAndEveryFileKept) {
    const HostileCase& c = GetParam();
    const QString target = dir.filePath(QLatin1String(c.target));
    if (c.link) {
        ASSERT_TRUE(QFile::link(QString::fromLatin1(c.link).replace('@', dir.path()), target));
    }
    const QStringList before = Snapshot();
    const WriteResult r = c.write(dir.path());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Cannot write %1: %2")
                           .arg(target, QString::fromLatin1(c.reason).replace('@', dir.path())));
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HostileTargets,
    ::testing::Values(
        HostileCase{"CsvLinkToAFile", "pass.csv", "@/victim.txt", Csv,
                    "it is a symbolic link (to @/victim.txt); an output is never written through a link"},
        HostileCase{"CsvRelativeLinkToAFile", "pass.csv", "victim.txt", Csv,
                    "it is a symbolic link (to @/victim.txt); an output is never written through a link"},
        HostileCase{"TlmLinkToAFile", "pass.tlm", "@/victim.txt", Tlm,
                    "it is a symbolic link (to @/victim.txt); an output is never written through a link"},
        HostileCase{"CsvDanglingLink", "pass.csv", "@/gone.txt", Csv,
                    "it is a symbolic link (to @/gone.txt); an output is never written through a link"},
        HostileCase{"TlmDanglingLink", "pass.tlm", "@/gone.txt", Tlm,
                    "it is a symbolic link (to @/gone.txt); an output is never written through a link"},
        HostileCase{"CsvLinkToADevice", "pass.csv", "/dev/null", Csv,
                    "it is a symbolic link (to /dev/null); an output is never written through a link"},
        HostileCase{"CsvLinkToTheLog", "pass.csv", "pass.kss", Csv, "it is the log being read"},
        HostileCase{"CsvOverTheCalibrationInUse", "cal.csv", nullptr, CsvOverTheCalibration,
                    "it is the calibration file in use (@/cal.csv)"},
        HostileCase{"CsvOverTheInstalledCalibration", "CorvaneCoef.csv", nullptr,
                    CsvOverTheInstalledCalibration, "it is the calibration file in use (@/CorvaneCoef.csv)"},
        HostileCase{"SecondLogOfTheRunWithTheSameCsv", "a.csv", nullptr, SecondLogWithTheSameCsv,
                    "@/a.kss wrote it earlier in this run, and @/a.txt maps to the same file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that takes no new file is named as the cause (/sys refuses new files even to root).
TEST(BadTarget, FolderNotWritableIsNamed) {
    const WriteResult r = WriteFileSafely("/sys/pass.csv", "/sys/pass.kss", SomeBytes());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("Cannot write /sys/pass.csv: the folder /sys is not writable ("))
        << r.error.toStdString();
}

// A link planted after the checks, while the file is being written, is replaced by the new file
// and never followed: the file it points to stays as it was.
TEST_F(HostileTarget, LinkPlantedDuringTheWriteIsReplacedNotFollowed) {
    const QString target = dir.filePath("late.csv");
    const WriteResult r = WriteFileSafely(target, dir.filePath("late.kss"), [&](std::string& out) {
        EXPECT_TRUE(QFile::link(dir.filePath("victim.txt"), target));
        out = "new bytes\r\n";
        return Produced::Done;
    });
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(Read(target), "new bytes\r\n");
    EXPECT_EQ(Read(dir.filePath("victim.txt")), "victim.txt as it was\n");
}

// A full disk, made with a file-size limit in a child process: writes past it fail.
TEST(BadTarget, FullDiskKeepsThePreviousFiles) {
    QTemporaryDir dir;
    const QString log = dir.filePath("pass.kss");
    QFile old(dir.filePath("pass.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous csv\r\n");
    old.close();
    QFile oldReport(dir.filePath("pass.tlm"));
    ASSERT_TRUE(oldReport.open(QIODevice::WriteOnly));
    oldReport.write("previous report\r\n");
    oldReport.close();

    const int status = ExitStatusOnAFullDisk(1000, [&] {
        ValueTable frames;
        for (int i = 0; i < 100; ++i)
            frames.append().values[0] = i;
        const WriteResult csv =
            WriteCsv(dir.filePath("pass.csv"), frames, {}, TextForms(QLocale::c()), {.logPath = log});
        TlmContent content;
        content.names.fill(QString(100, QLatin1Char('n')));
        const WriteResult tlm = WriteTlmFile(log, content);
        const bool reasons = csv.error.contains("File too large") && tlm.error.contains("File too large");
        if (!reasons) fprintf(stderr, "%s\n%s\n", qPrintable(csv.error), qPrintable(tlm.error));
        return !csv.ok && !tlm.ok && reasons ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "the writes must fail with the reason";
    EXPECT_EQ(Read(dir.filePath("pass.csv")), "previous csv\r\n");
    EXPECT_EQ(Read(dir.filePath("pass.tlm")), "previous report\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

// corvane-decode killed at different moments of a large CSV: the CSV is always either the
// old one or the complete new one.
// A write killed at a fixed point (the child waits there until the test kills it): the target is
// always the old file, never a mix; left alone, the same write gives the complete new file.
struct KillCase {
    const char* name;
    int blocksBeforeTheKill;  // of 10; -1: not killed
    int signal;               // SIGKILL, or SIGTERM handled as corvane-decode handles it
    int blockBytes = 100'000; // 10 of 3 MB: the file is flushed along on a thread as it grows
};

// corvane-decode's way with SIGINT and SIGTERM: remove the listed files, then end.
void RemoveListedFilesAndEnd(int signal) {
    RemoveListedFilesNow();
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class KilledWhileWriting : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledWhileWriting, LeavesTheOldFileOrTheNewOneNeverAMix) {
    QTemporaryDir dir;
    const QString target = dir.filePath("pass.csv");
    const QByteArray old = "old csv\r\n";
    QFile csv(target);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(old);
    csv.close();
    const int blockBytes = GetParam().blockBytes;
    const auto block = [blockBytes](int i) { return std::string(std::size_t(blockBytes), char('a' + i)); };

    int reached[2];
    ASSERT_EQ(pipe(reached), 0);
    const int killAt = GetParam().blocksBeforeTheKill;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(reached[0]);
        ::signal(SIGTERM, RemoveListedFilesAndEnd);
        int produced = 0;
        const WriteResult r =
            WriteFileSafely(target, {LogBeingRead(dir.filePath("pass.kss"))}, [&](std::string& out) {
                if (produced == killAt) { // here the test kills the writer
                    (void)!write(reached[1], "k", 1);
                    for (;;)
                        pause();
                }
                out = block(produced++);
                return produced == 10 ? Produced::Done : Produced::More;
            });
        _exit(r.ok ? 0 : 1);
    }
    close(reached[1]);
    char c = 0;
    if (killAt >= 0) {
        ASSERT_EQ(read(reached[0], &c, 1), 1);
        kill(child, GetParam().signal);
    }
    close(reached[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    QByteArray complete;
    for (int i = 0; i < 10; ++i)
        complete += QByteArray::fromStdString(block(i));
    EXPECT_EQ(Read(target), killAt >= 0 ? old : complete);
    // A signal that can be handled leaves no temporary file; only SIGKILL may.
    if (GetParam().signal != SIGKILL) {
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pass.csv"});
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledWhileWriting,
                         ::testing::Values(KillCase{"BeforeTheFirstBlock", 0, SIGKILL},
                                           KillCase{"AfterThreeBlocks", 3, SIGKILL},
                                           KillCase{"BeforeTheLastBlock", 9, SIGKILL},
                                           KillCase{"NotKilled", -1, SIGKILL},
                                           KillCase{"TerminatedAfterThreeBlocks", 3, SIGTERM},
                                           KillCase{"TerminatedBeforeTheFirstBlock", 0, SIGTERM},
                                           KillCase{"LargeAfterFourBlocks", 4, SIGKILL, 3'000'000},
                                           KillCase{"LargeTerminatedAfterFourBlocks", 4, SIGTERM, 3'000'000},
                                           KillCase{"LargeNotKilled", -1, SIGKILL, 3'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file is created and listed for removal as one step to a signal: a handler on another thread
// waits for the listing, and the creating thread takes the signal only once the file is listed.
// Either way the file is removed, never left behind.
class SignalWhileCreating : public ::testing::Test {
protected:
    static void RemoveAndNote(int) {
        RemoveListedFilesNow();
        handled = 1;
    }
    void SetUp() override {
        handled = 0;
        struct sigaction action {};
        action.sa_handler = &RemoveAndNote;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, &old_);
    }
    void TearDown() override {
        ::sigaction(SIGTERM, &old_, nullptr);
        Unlist(listed_);
    }
    // Creates path, calls between() while it is not yet listed, then lists it.
    void createAndList(const std::function<void()>& between) {
        const CreatingListed creating;
        ::close(::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600));
        between();
        listed_ = ListForRemoval(path_);
    }

    static inline volatile std::sig_atomic_t handled = 0;
    QTemporaryDir dir_;
    const QByteArray path_ = QFile::encodeName(dir_.filePath("being-created"));
    int listed_ = -1;

private:
    struct sigaction old_ {};
};

TEST_F(SignalWhileCreating, OnAnotherThreadWaitsForTheListing) {
    std::promise<void> created;
    std::thread creator([&] {
        createAndList([&] {
            created.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
    });
    created.get_future().wait();
    RemoveListedFilesNow();
    creator.join();
    EXPECT_NE(::access(path_.constData(), F_OK), 0) << "the file was left behind";
}

TEST_F(SignalWhileCreating, OnTheCreatingThreadWaitsUntilTheFileIsListed) {
    createAndList([&] {
        ASSERT_EQ(::raise(SIGTERM), 0); // to this very thread
        EXPECT_EQ(handled, 0) << "handled before the file was listed";
    });
    EXPECT_EQ(handled, 1);
    EXPECT_NE(::access(path_.constData(), F_OK), 0) << "the file was left behind";
}

class LongName : public ::testing::TestWithParam<int> {};

// Every name the file system takes as a target works, up to 255 bytes: the temporary file's
// name is cut to fit, both for a new file and for one that replaces an old file of that name.
TEST_P(LongName, IsWrittenNewAndAgain) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QString(GetParam() - 4, 'n') + ".csv");
    for (const char* bytes : {"first\r\n", "second\r\n"}) {
        const WriteResult r =
            WriteFileSafely(target, {LogBeingRead(dir.filePath("pass.kss"))}, [&](std::string& out) {
                out = bytes;
                return Produced::Done;
            });
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(Read(target), bytes);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Bytes, LongName, ::testing::Values(200, 248, 249, 250, 254, 255),
                         [](const auto& info) { return std::to_string(info.param); });

} // namespace
} // namespace corvane
