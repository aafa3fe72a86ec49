// The archive against the files around it: an export never replaces the archive, a file SQLite
// keeps beside it, nor the log or the CSV of a recording under way; a recording never goes into
// the archive; an archive that is no regular file is refused at once; a name of any bytes and
// of any length a file name takes works; an archive this user may not write.

#include "archive.h"
#include "archive_export.h"
#include "archive_import.h"
#include "archive_kit.h"
#include "batch_decoder.h"
#include "calibration.h"
#include "file_names.h"
#include "signal_process.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr std::uint32_t S = Sep28;
const QByteArray A1 = FullAt(S, 1);
const QByteArray A2 = FullAt(S + 60, 200);

// The names in a folder, as the bytes they are.
QList<QByteArray> NamesIn(const QString& folder) {
    QList<QByteArray> names;
    if (DIR* d = ::opendir(NativePath(folder).constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names << e->d_name;
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ArchiveGuard : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Channel 0 beyond what a number holds from a raw reading of 200 on (200^5 * 1e300).
        QByteArray calibration;
        for (int c = 0; c < ShownChannels; ++c)
            calibration += QStringLiteral("C;%1;Ch%1;0.5;0.01;0;0;0;%2;V;0;10;Channel %1\r\n")
                               .arg(c)
                               .arg(QLatin1String(c == 0 ? "1e300" : "0"))
                               .toLatin1();
        WriteFile(path("CorvaneCoef.csv"), calibration + "NOTES\r\n");
        WriteFile(path("a.kss"), Kiss(A1) + Kiss(A2));
        archive = path("station.sqlite");
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QString at(const char* text) const {
        return QString::fromUtf8(text).replace(QLatin1Char('@'), dir.path());
    }
    // Runs corvane-decode in this process, @ standing for the test's folder.
    int run(const QStringList& args) {
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        QStringList full{QStringLiteral("corvane-decode"), QStringLiteral("--calibration"),
                         path("CorvaneCoef.csv")};
        for (const QString& arg : args)
            full << QString(arg).replace(QLatin1Char('@'), dir.path());
        return RunDecodeCommand(full, dir.path(), o, e);
    }
    // Runs corvane-decode as a process of its own, killed should it not end within 10 s: a run
    // that would hang fails instead of holding the suite.
    std::pair<int, QString> runProcess(const QStringList& args) {
        QProcess decode;
        QStringList full{QStringLiteral("--calibration"), path("CorvaneCoef.csv")};
        for (const QString& arg : args)
            full << QString(arg).replace(QLatin1Char('@'), dir.path());
        decode.start(QStringLiteral(CORVANE_DECODE), full);
        if (!decode.waitForFinished(10000)) {
            decode.kill();
            decode.waitForFinished();
            return {-1, QStringLiteral("hung")};
        }
        return {decode.exitCode(), QString::fromUtf8(decode.readAllStandardError())};
    }

    QTemporaryDir dir;
    QString archive;
    QString out, err;
};

class ExportOverTheArchive : public ArchiveGuard, public ::testing::WithParamInterface<const char*> {};

// The archive and every file SQLite keeps beside it are refused as the CSV: replacing a rollback
// journal that is no longer there would make one appear, which every later reader takes for the
// journal of a write that did not finish.
TEST_P(ExportOverTheArchive, IsRefusedAndLaterExportsWork) {
    ASSERT_EQ(run({"--archive", archive, "--import", "@/a.kss"}), 0) << err.toStdString();
    const QByteArray stored = Digest(archive);
    const QString target = archive + QLatin1String(GetParam());
    const QByteArray before = Digest(target);
    EXPECT_EQ(run({"--archive", archive, "--export", target}), 1);
    EXPECT_EQ(err.toStdString(),
              at("Cannot write @/station.sqlite%1: it is the archive being read (@/station.sqlite)\n")
                  .arg(QLatin1String(GetParam()))
                  .toStdString());
    // A reader's write-ahead log and shared memory may be beside the archive now, but no CSV.
    if (QByteArray(GetParam()).isEmpty() || QByteArray(GetParam()) == "-journal") {
        EXPECT_EQ(Digest(target), before);
    }
    EXPECT_FALSE(ReadFile(target).startsWith("Time;"));
    EXPECT_EQ(Digest(archive), stored);
    EXPECT_EQ(run({"--archive", archive, "--export", "@/out.csv"}), 0) << err.toStdString();
    EXPECT_EQ(ReadFile(path("out.csv")).count('\n'), 3);
}

INSTANTIATE_TEST_SUITE_P(SideFiles, ExportOverTheArchive, ::testing::Values("", "-journal", "-wal", "-shm"),
                         [](const auto& info) {
                             return std::string(*info.param ? info.param + 1 : "archive");
                         });

struct UnfitCase {
    const char* name;
    std::function<void(const QString& at)> make; // puts the archive's path in place
    const char* err;                             // @ the archive's path
};

void PrintTo(const UnfitCase& c, std::ostream* os) {
    *os << c.name;
}

class UnfitArchive : public ArchiveGuard, public ::testing::WithParamInterface<UnfitCase> {};

// An archive that is no regular file (a pipe, a device, through a link or not), or one that only
// looks like one and blocks a read (/proc/kmsg), is refused at once by every command and by the
// open the window makes, before anything reads it.
TEST_P(UnfitArchive, IsRefusedAtOnce) {
    GetParam().make(archive);
    const QString expected = QStringLiteral("Cannot open archive %1: %2\n").arg(archive, GetParam().err);
    for (const QStringList& args : {QStringList{"--archive", archive, "--import", "@/a.kss"},
                                    QStringList{"--archive", archive, "--export", "@/out.csv"}}) {
        const auto [status, message] = runProcess(args);
        EXPECT_EQ(status, 2) << args.join(' ').toStdString();
        EXPECT_EQ(message.toStdString(), expected.toStdString());
    }
    EXPECT_FALSE(QFileInfo::exists(path("out.csv")));
    Archive window;
    const auto refusal = window.open(archive, Archive::ReadOnly);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ((*refusal + '\n').toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnfitArchive,
    ::testing::Values(
        UnfitCase{"Pipe", [](const QString& at) { ASSERT_EQ(::mkfifo(NativePath(at).constData(), 0600), 0); },
                  "it is not a regular file"},
        UnfitCase{"LinkToAPipe",
                  [](const QString& at) {
                      ASSERT_EQ(::mkfifo(NativePath(at + ".pipe").constData(), 0600), 0);
                      ASSERT_EQ(::symlink(NativePath(at + ".pipe").constData(), NativePath(at).constData()),
                                0);
                  },
                  "it is not a regular file"},
        UnfitCase{"LinkToADevice",
                  [](const QString& at) { ASSERT_EQ(::symlink("/dev/zero", NativePath(at).constData()), 0); },
                  "it is not a regular file"},
        UnfitCase{
            "LinkToTheKernelLog",
            [](const QString& at) { ASSERT_EQ(::symlink("/proc/kmsg", NativePath(at).constData()), 0); },
            "it is empty, not an archive (a new archive is only made where no file is)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording's CSV and its log are under the CSV's lock while it records: an export to either
// is refused with the recording's process named, and both stay as the recording has them.
TEST_F(ArchiveGuard, ExportLeavesARecordingAlone) {
    ASSERT_EQ(run({"--archive", archive, "--import", "@/a.kss"}), 0) << err.toStdString();
    WriteFile(path("rec.kss"), Kiss(A1));
    QProcess recorder;
    // Nothing listens on the port: the recording waits for its TNC, holding its lock.
    recorder.start(QStringLiteral(CORVANE_DECODE),
                   {"--calibration", path("CorvaneCoef.csv"), "--listen", "127.0.0.1:9", path("rec.kss")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path("rec.csv")); }, 20000));
    const QByteArray log = Digest(path("rec.kss")), csv = Digest(path("rec.csv"));
    for (const char* target : {"@/rec.csv", "@/rec.kss"}) {
        EXPECT_EQ(run({"--archive", archive, "--export", target}), 1);
        EXPECT_TRUE(err.startsWith(
            at("Cannot write %1: corvane-decode, process %2 ").arg(at(target)).arg(recorder.processId())))
            << err.toStdString();
        EXPECT_TRUE(err.contains(at("(its lock: @/rec.csv.lock)"))) << err.toStdString();
    }
    EXPECT_EQ(Digest(path("rec.kss")), log);
    EXPECT_EQ(Digest(path("rec.csv")), csv);
    ASSERT_TRUE(testing::SignalProcess(recorder, SIGINT));
    ASSERT_TRUE(recorder.waitForFinished(20000));
    EXPECT_EQ(recorder.exitCode(), 0) << recorder.readAllStandardError().toStdString();
    // Once it has ended, the export goes ahead.
    EXPECT_EQ(run({"--archive", archive, "--export", "@/rec.csv"}), 0) << err.toStdString();
}

struct ClashCase {
    const char* name;
    const char* archive; // @ the test's folder
    const char* log;
    std::function<void(ArchiveGuard&)> make; // the files there before the run
    const char* err;
};

void PrintTo(const ClashCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordingIntoTheArchive : public ArchiveGuard, public ::testing::WithParamInterface<ClashCase> {};

// Refused before anything is opened, made or written: the files are as they were, and no CSV,
// archive or side file appears.
TEST_P(RecordingIntoTheArchive, IsRefusedBeforeAnythingIsWritten) {
    const ClashCase& c = GetParam();
    c.make(*this);
    const QList<QByteArray> names = NamesIn(dir.path());
    QList<QByteArray> digests;
    for (const QByteArray& name : names)
        digests << Digest(dir.filePath(QString::fromUtf8(name)));
    const auto [status, message] = runProcess({"--listen", "127.0.0.1:9", "--archive", c.archive, c.log});
    EXPECT_EQ(status, 2);
    EXPECT_EQ(message.toStdString(), at(c.err).toStdString());
    EXPECT_EQ(NamesIn(dir.path()), names);
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(Digest(dir.filePath(QString::fromUtf8(names[i]))), digests[i]) << names[i].toStdString();
}

void MakeArchive(ArchiveGuard& t) {
    ASSERT_EQ(t.run({"--archive", "@/station.sqlite", "--import", "@/a.kss"}), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RecordingIntoTheArchive,
    ::testing::Values(
        ClashCase{
            "NeitherThereYet", "@/same.kss", "@/same.kss", [](ArchiveGuard&) {},
            "Cannot record into @/same.kss: @/same.kss is the archive @/same.kss or a file beside it\n"},
        ClashCase{
            "TheArchiveAsTheLog", "@/station.sqlite", "@/station.sqlite", MakeArchive,
            "Cannot record into @/station.sqlite: @/station.sqlite is the archive @/station.sqlite or a "
            "file beside it\n"},
        ClashCase{"AHardLinkToTheArchive", "@/station.sqlite", "@/linked.kss",
                  [](ArchiveGuard& t) {
                      MakeArchive(t);
                      ASSERT_EQ(::link(NativePath(t.path("station.sqlite")).constData(),
                                       NativePath(t.path("linked.kss")).constData()),
                                0);
                  },
                  "Cannot record into @/linked.kss: @/linked.kss is the archive @/station.sqlite or a file "
                  "beside it\n"},
        ClashCase{"TheArchiveAsTheCsv", "@/rec.csv", "@/rec.kss",
                  [](ArchiveGuard& t) {
                      MakeArchive(t);
                      ASSERT_EQ(::rename(NativePath(t.path("station.sqlite")).constData(),
                                         NativePath(t.path("rec.csv")).constData()),
                                0);
                  },
                  "Cannot record into @/rec.kss: @/rec.csv is the archive @/rec.csv or a file beside it\n"},
        ClashCase{"TheLogAsTheWriteAheadLog", "@/station.sqlite", "@/station.sqlite-wal", MakeArchive,
                  "Cannot record into @/station.sqlite-wal: @/station.sqlite-wal is the archive "
                  "@/station.sqlite or a file beside it\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    QByteArray archive;  // below the test's folder, as bytes
    const char* refusal; // nothing when the archive is made; @ the archive's path as shown
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveNames : public ArchiveGuard, public ::testing::WithParamInterface<NameCase> {};

// File names are bytes: an archive of any name (and in a folder of any name) is made, imported
// into and read under exactly that name, with nothing left beside it; a name too long for the
// files SQLite keeps beside it is refused with its length, and nothing is made.
TEST_P(ArchiveNames, AreTheBytesGiven) {
    const NameCase& c = GetParam();
    const QString named = PathFromNative(NativePath(dir.path()) + '/' + c.archive);
    const QList<QByteArray> before = NamesIn(dir.path());
    const int status = run({"--archive", named, "--import", "@/a.kss"});
    if (c.refusal) {
        EXPECT_EQ(status, 2);
        EXPECT_EQ(err.toStdString(),
                  QString::fromUtf8(c.refusal).replace('@', ShownPath(named)).toStdString());
        EXPECT_EQ(NamesIn(dir.path()), before);
        return;
    }
    ASSERT_EQ(status, 0) << err.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("; archive %1\n").arg(ShownPath(named)))) << out.toStdString();
    const QByteArray name = c.archive.mid(c.archive.lastIndexOf('/') + 1);
    const QString folder = named.left(named.lastIndexOf('/'));
    QList<QByteArray> expected = folder == dir.path() ? before + QList{name} : QList{name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(folder), expected);
    if (folder != dir.path()) {
        EXPECT_EQ(NamesIn(dir.path()).size(), before.size() + 1)
            << "the folder's name as given, and no other";
    }
    Archive read;
    ASSERT_EQ(read.open(named, Archive::ReadOnly), std::nullopt);
    EXPECT_EQ(read.frameCount(), 2);
    read.close();
    // QTemporaryDir cannot name what is not UTF-8: it goes here.
    for (const QByteArray& file : NamesIn(folder))
        ::unlink((NativePath(folder) + '/' + file).constData());
    ::rmdir(NativePath(folder).constData());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ArchiveNames,
    ::testing::Values(
        NameCase{"NotUtf8", "arch\xff.sqlite", nullptr},
        NameCase{"InAFolderNotUtf8", "d\xff/arch.sqlite", nullptr},
        NameCase{"BeyondWhatATemporaryNameBesideItLeft", QByteArray(232, 'n') + ".sqlite", nullptr},
        NameCase{"OfTheMostThatLeavesRoomBesideIt", QByteArray(240, 'n') + ".sqlite", nullptr},
        NameCase{"TooLongForTheFilesBesideIt", QByteArray(241, 'n') + ".sqlite",
                 "Cannot create archive @: its name is too long (248 bytes): SQLite keeps files "
                 "beside it whose names add up to 8 bytes to it, and a file name here takes at "
                 "most 255\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs body as the user nobody in a child process, for what root would be allowed anyway; its
// exit status and what it wrote.
std::pair<int, QString> AsNobody(const std::function<int(QTextStream& out)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, {}};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        QString text;
        QTextStream out(&text);
        const int status = body(out);
        out.flush();
        const QByteArray bytes = text.toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], bytes.constData(), std::size_t(bytes.size()));
        ::_exit(status);
    }
    ::close(fds[1]);
    QByteArray text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        text.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(text)};
}

// An archive file this user may not write (in a folder it may): an import is refused as an
// archive that cannot be opened (status 2) with nothing changed, and an export reads it without
// leaving a write-ahead log or shared-memory file beside it.
TEST_F(ArchiveGuard, AnArchiveThisUserMayNotWrite) {
    ASSERT_EQ(run({"--archive", archive, "--import", "@/a.kss"}), 0) << err.toStdString();
    WriteFile(path("b.kss"), Kiss(FullAt(S + 7200)));
    ASSERT_EQ(::chmod(NativePath(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(NativePath(archive).constData(), 0444), 0);
    const QByteArray stored = Digest(archive);
    const auto command = [&](const QStringList& args) {
        return AsNobody([&](QTextStream& text) {
            QStringList full{QStringLiteral("corvane-decode"), QStringLiteral("--calibration"),
                             path("CorvaneCoef.csv")};
            full << args;
            return RunDecodeCommand(full, dir.path(), text, text);
        });
    };
    const auto [imported, importSaid] = command({"--archive", archive, "--import", path("b.kss")});
    EXPECT_EQ(imported, 2);
    EXPECT_EQ(
        importSaid.toStdString(),
        at("Cannot write archive @/station.sqlite: it is read-only (Permission denied)\n").toStdString());
    const auto [exported, exportSaid] = command({"--archive", archive, "--export", path("out.csv")});
    EXPECT_EQ(exported, 0) << exportSaid.toStdString();
    EXPECT_EQ(ReadFile(path("out.csv")).count('\n'), 3);
    EXPECT_EQ(Digest(archive), stored);
    EXPECT_FALSE(QFileInfo::exists(archive + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(archive + "-shm"));
}

// A channel whose values overflow is said once on standard error, as the conversion of a log
// says it, numbered as the CSV's frames; the CSV has inf there as it always had.
TEST_F(ArchiveGuard, ExportSaysValuesBeyondANumber) {
    ASSERT_EQ(run({"--archive", archive, "--import", "@/a.kss"}), 0) << err.toStdString();
    EXPECT_EQ(run({"--archive", archive, "--export", "@/out.csv", "--locale", "C"}), 0);
    EXPECT_EQ(err.toStdString(),
              at("@/out.csv: channel 0 (Ch0) is beyond what a number holds from frame 2 on (written as inf): "
                 "check its coefficients in the calibration file\n")
                  .toStdString());
    EXPECT_TRUE(ReadFile(path("out.csv")).contains(";inf;"));
}

} // namespace
} // namespace corvane
