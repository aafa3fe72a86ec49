// Archives that cannot be used as they are: each gives a message that names the file and what
// failed, and the file keeps every byte it had. Nothing the program does on such a file may
// delete, truncate or overwrite it.

#include "archive.h"
#include "archive_export.h"
#include "archive_import.h"
#include "archive_kit.h"
#include "archive_schema.h"
#include "archive_writer.h"
#include "sql_connections.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr int Quick = 100; // ms a write waits for a lock

// What the program said when it tried, and the status it ended with.
struct Attempt {
    QString message;
    int status = -1;
};

// Runs body in a child process (so that limits and a change of user stay there) and hands back
// the message it wrote.
Attempt InChild(const std::function<void()>& limits, const std::function<QString()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        limits();
        const QByteArray message = body().toUtf8();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], message.constData(), std::size_t(message.size()));
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray message;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        message.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {QString::fromUtf8(message), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// What a command of the program would do with the archive at path.
QString ImportInto(const QString& path, const QString& log) {
    Archive archive;
    if (auto message = archive.open(path, Archive::CreateOrOpen, Quick)) return *message;
    const ImportResult r = ImportLog(archive, {log});
    return r.status == ImportResult::Done ? QStringLiteral("imported") : r.error;
}
QString OpenToRead(const QString& path) {
    Archive archive;
    if (auto message = archive.open(path, Archive::ReadOnly, Quick)) return *message;
    return QStringLiteral("%1 frames").arg(archive.frameCount().value_or(-1));
}

class DamagedArchive : public ::testing::Test {
public: // the damage of each case works on the fixture
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QByteArray frames;
        for (int i = 0; i < 300; ++i)
            frames += Kiss(FullAt(Sep28 + std::uint32_t(i), i));
        log = WriteFile(path("pass.kss"), frames);
        other = WriteFile(path("other.kss"), Kiss(FullAt(Sep28 + 9000)));
        archive = path("station.sqlite");
        ASSERT_EQ(ImportInto(archive, log), "imported");
        pages = QFile(archive).size() / 4096;
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The message with @ for the archive's path and % for its folder; {pages} for the pages of the
    // archive as made (they grow with its tables), {half} for its size cut to half of them and
    // {short} for it 100 bytes short.
    QString says(const char* text) const {
        return QString::fromUtf8(text)
            .replace(QLatin1Char('#'), QString::number(ArchiveVersion))
            .replace(QLatin1Char('@'), archive)
            .replace(QLatin1Char('%'), dir.path())
            .replace(QLatin1String("{pages}"), QString::number(pages))
            .replace(QLatin1String("{half}"), QString::number(pages / 2 * 4096))
            .replace(QLatin1String("{short}"), QString::number(pages * 4096 - 100));
    }
    // A plain connection of the test's own, beside the program's.
    QSqlDatabase plain(const QString& name) {
        QSqlDatabase db = AddSqliteConnection(name);
        db.setDatabaseName(archive);
        EXPECT_TRUE(db.open());
        return db;
    }
    void cut(qint64 size) const { ASSERT_TRUE(QFile::resize(archive, size)); }

    QTemporaryDir dir;
    QString log, other, archive;
    qint64 pages = 0;
};

// What an archive of version 999 says, whichever version this program knows up to.
const std::string NewerVersion = "Cannot open archive @: it was written by a newer version of the program "
                                 "(archive version 999; this version knows up to " +
                                 std::to_string(ArchiveVersion) + "); it is left as it is";

// The file as the test left it: the same bytes after every attempt.
struct DamageCase {
    const char* name;
    std::function<void(DamagedArchive&)> damage;
    const char* onImport; // @: the archive, %: its folder
    const char* onRead;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class Damages : public DamagedArchive, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damages, AreNamedAndLeaveTheFileAsItWas) {
    GetParam().damage(*this);
    const QByteArray before = Digest(archive);
    EXPECT_EQ(ImportInto(archive, other).toStdString(), says(GetParam().onImport).toStdString());
    EXPECT_EQ(OpenToRead(archive).toStdString(), says(GetParam().onRead).toStdString());
    EXPECT_EQ(Digest(archive), before);
    EXPECT_TRUE(QFileInfo(archive).exists() || QFileInfo(archive).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("gone.sqlite"))) << "nothing is made through a link";
}

INSTANTIATE_TEST_SUITE_P(
    Files, Damages,
    ::testing::Values(
        DamageCase{
            "CutShortAtAPage", [](DamagedArchive& t) { t.cut(QFile(t.archive).size() / 2 / 4096 * 4096); },
            "Cannot open archive @: it is cut short: {half} bytes, where its header counts {pages} pages of "
            "4096 bytes",
            "Cannot open archive @: it is cut short: {half} bytes, where its header counts {pages} pages of "
            "4096 bytes"},
        DamageCase{
            "CutShortInAPage", [](DamagedArchive& t) { t.cut(QFile(t.archive).size() - 100); },
            "Cannot open archive @: it is cut short: {short} bytes, where its header counts {pages} pages of "
            "4096 bytes",
            "Cannot open archive @: it is cut short: {short} bytes, where its header counts {pages} pages of "
            "4096 bytes"},
        DamageCase{"CutInItsHeader", [](DamagedArchive& t) { t.cut(50); },
                   "Cannot open archive @: it is cut short: 50 bytes, less than its header",
                   "Cannot open archive @: it is cut short: 50 bytes, less than its header"},
        DamageCase{"Empty", [](DamagedArchive& t) { t.cut(0); },
                   "Cannot open archive @: it is empty, not an archive (a new archive is only made where no "
                   "file is)",
                   "Cannot open archive @: it is empty, not an archive (a new archive is only made where no "
                   "file is)"},
        DamageCase{"NotSQLite", [](DamagedArchive& t) { WriteFile(t.archive, QByteArray(5000, 'x')); },
                   "Cannot open archive @: it is not an SQLite database",
                   "Cannot open archive @: it is not an SQLite database"},
        DamageCase{"AnotherProgramsDatabase",
                   [](DamagedArchive& t) {
                       QFile::remove(t.archive);
                       {
                           QSqlDatabase db = t.plain(QStringLiteral("other-program"));
                           QSqlQuery(db).exec(QStringLiteral("CREATE TABLE contacts (call TEXT)"));
                       }
                       RemoveSqlConnection(QStringLiteral("other-program"));
                   },
                   "Cannot open archive @: it is an SQLite database, but no station archive",
                   "Cannot open archive @: it is an SQLite database, but no station archive"},
        DamageCase{"ANewerVersion",
                   [](DamagedArchive& t) {
                       {
                           QSqlDatabase db = t.plain(QStringLiteral("newer"));
                           QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 999"));
                       }
                       RemoveSqlConnection(QStringLiteral("newer"));
                   },
                   NewerVersion.c_str(), NewerVersion.c_str()},
        DamageCase{"AFolder",
                   [](DamagedArchive& t) {
                       QFile::remove(t.archive);
                       QDir().mkdir(t.archive);
                   },
                   "Cannot open archive @: a folder of that name is in the way",
                   "Cannot open archive @: a folder of that name is in the way"},
        // A pipe would block a reader for ever: it is refused before it is opened.
        DamageCase{"APipe",
                   [](DamagedArchive& t) {
                       QFile::remove(t.archive);
                       ASSERT_EQ(::mkfifo(QFile::encodeName(t.archive).constData(), 0644), 0);
                   },
                   "Cannot open archive @: it is not a regular file",
                   "Cannot open archive @: it is not a regular file"},
        // A new archive is never made through a link that points nowhere.
        DamageCase{"ALinkToNothing",
                   [](DamagedArchive& t) {
                       QFile::remove(t.archive);
                       QFile::link(t.path("gone.sqlite"), t.archive);
                   },
                   "Cannot open archive @: it is a symbolic link to %/gone.sqlite, which does not exist",
                   "Cannot open archive @: it is a symbolic link to %/gone.sqlite, which does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program writes to the archive and holds it: a write waits a while, then fails and
// says why; reading goes on meanwhile.
TEST_F(DamagedArchive, LockedByAnotherProgram) {
    const QByteArray before = Digest(archive);
    {
        QSqlDatabase db = plain(QStringLiteral("holder"));
        QSqlQuery holder(db);
        ASSERT_TRUE(holder.exec(QStringLiteral("BEGIN IMMEDIATE")))
            << holder.lastError().text().toStdString();
        EXPECT_EQ(ImportInto(archive, other).toStdString(),
                  says("Cannot write archive @: it is locked by another program (database is locked)")
                      .toStdString());
        EXPECT_EQ(OpenToRead(archive), "300 frames");
        holder.exec(QStringLiteral("ROLLBACK"));
    }
    RemoveSqlConnection(QStringLiteral("holder"));
    EXPECT_EQ(Digest(archive), before);
    EXPECT_EQ(ImportInto(archive, other), "imported");
}

// A disk that fills up during an import (a process whose files may not grow): the batch is
// undone, the archive keeps what it had and takes the frames later.
TEST_F(DamagedArchive, FullDisk) {
    const QByteArray before = Digest(archive);
    const qint64 size = QFile(archive).size();
    QByteArray frames;
    for (int i = 0; i < 2000; ++i)
        frames += Kiss(FullAt(Sep28 + 100000 + std::uint32_t(i), i));
    const QString big = WriteFile(path("big.kss"), frames);
    const Attempt full = InChild(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
            const rlimit limit{rlim_t(size), rlim_t(size)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        [&] { return ImportInto(archive, big); });
    EXPECT_EQ(
        full.message.toStdString(),
        says("Cannot write archive @: a write to the disk failed; the disk may be full (disk I/O error)")
            .toStdString());
    EXPECT_EQ(Digest(archive), before);
    EXPECT_EQ(OpenToRead(archive), "300 frames");
    EXPECT_EQ(ImportInto(archive, big), "imported");
    EXPECT_EQ(OpenToRead(archive), "2300 frames");
}

// An archive in a folder that takes no new file (its write-ahead log goes there): a write is
// refused with the folder's name; it can still be read and exported.
TEST_F(DamagedArchive, ReadOnlyFolder) {
    const QByteArray before = Digest(archive);
    // Another user's folder: root may write anywhere, so the attempt runs as nobody.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ::chmod(QFile::encodeName(archive).constData(), 0666);
    const auto asAnotherUser = [] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    };
    const Attempt write = InChild(asAnotherUser, [&] { return ImportInto(archive, other); });
    const Attempt read = InChild(asAnotherUser, [&] { return OpenToRead(archive); });
    QTemporaryDir elsewhere;
    ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0777);
    const QString csv = elsewhere.filePath(QStringLiteral("export.csv"));
    const Attempt exported = InChild(asAnotherUser, [&] {
        Archive a;
        if (auto message = a.open(archive, Archive::ReadOnly)) return *message;
        const ExportResult r = ExportCsv(a, TextForms(QLocale::c()), {csv});
        return r.status == ExportResult::Done ? QStringLiteral("%1 exported").arg(r.frames) : r.error;
    });
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(write.message.toStdString(),
              says("Cannot write archive @: the folder % is not writable (its write-ahead log goes there)")
                  .toStdString());
    EXPECT_EQ(read.message, "300 frames");
    EXPECT_EQ(exported.message, "300 exported");
    EXPECT_EQ(ReadFile(csv).count('\n'), 301);
    EXPECT_EQ(Digest(archive), before);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("station.sqlite*")}, QDir::Files),
              QStringList{"station.sqlite"});
}

// A page damaged inside the file (a bad sector, say): reading stops there with the reason, and no
// CSV is written from part of the archive.
TEST_F(DamagedArchive, DamagedPagesStopAReadWithoutACsv) {
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    for (qint64 page = 2; page * 4096 < file.size(); page += 3) {
        file.seek(page * 4096);
        file.write(QByteArray(4096, char(0xA5)));
    }
    file.close();
    const QByteArray before = Digest(archive);
    Archive a;
    ASSERT_EQ(a.open(archive, Archive::ReadOnly), std::nullopt);
    const ExportResult r = ExportCsv(a, TextForms(QLocale::c()), {path("out.csv")});
    EXPECT_EQ(r.status, ExportResult::CannotRead);
    EXPECT_EQ(r.error.toStdString(),
              says("Cannot read archive @: it is damaged (database disk image is malformed)").toStdString());
    EXPECT_FALSE(QFileInfo::exists(path("out.csv")));
    const ArchiveReadResult read = ReadArchive(a, {});
    EXPECT_EQ(read.status, ArchiveReadResult::CannotRead);
    EXPECT_EQ(read.frames.count(), 0u);
    a.close();
    EXPECT_EQ(Digest(archive), before);
}

// A crash left a write-ahead log beside the archive: the archive is whole with it, and opening
// completes the file from it.
TEST_F(DamagedArchive, AWriteAheadLogLeftByACrashIsTakenIn) {
    const Attempt crashed =
        InChild([] {},
                [&]() -> QString {
                    Archive a;
                    if (auto message = a.open(archive, Archive::ReadWrite)) return *message;
                    // The frame of the other log, committed.
                    const QByteArray frame = FullAt(Sep28 + 9000);
                    ArchiveWriter writer(a);
                    if (!writer.start({FrameSource::Log, other}) || !writer.beginBatch() ||
                        !writer.add({reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                     int(frame.size()) - 1, Sep28 + 9000, std::nullopt}) ||
                        !writer.commitBatch())
                        return writer.failure();
                    std::raise(SIGKILL); // before the log is folded into the file
                    return {};
                });
    EXPECT_EQ(crashed.status, -1) << crashed.message.toStdString();
    EXPECT_GT(QFile(archive + QStringLiteral("-wal")).size(), 0);
    EXPECT_EQ(OpenToRead(archive), "301 frames");
    EXPECT_EQ(ImportInto(archive, other), "imported");
    EXPECT_EQ(OpenToRead(archive), "301 frames");
}

} // namespace
} // namespace corvane
