// The output module: the one kind check that readers and writers ask, and appending (the dry
// run's lines) under the same checks as a whole file.

#include "files.h"
#include "input_file.h"
#include "output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

// Every kind of thing at a path, made in dir: what reading and writing it says.
struct KindCase {
    const char* name;
    const char* make;    // "file", "folder", "fifo", "link", "dangling", "missing"
    const char* reading; // InputFile's refusal; "" when it reads
    const char* writing; // TargetRefusal; "" when it may be written
};

class KindCheck : public ::testing::TestWithParam<KindCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteFile(dir.filePath("real.txt"), "real\n");
        const std::string what = GetParam().make;
        const QByteArray at = QFile::encodeName(path());
        if (what == "file") WriteFile(path(), "old\n");
        if (what == "folder") {
            ASSERT_TRUE(QDir(dir.path()).mkdir("it"));
        }
        if (what == "fifo") {
            ASSERT_EQ(::mkfifo(at.constData(), 0600), 0);
        }
        if (what == "link") {
            ASSERT_EQ(::symlink("real.txt", at.constData()), 0);
        }
        if (what == "dangling") {
            ASSERT_EQ(::symlink("gone.txt", at.constData()), 0);
        }
    }
    QString path() const { return dir.filePath("it"); }
    std::string expand(const char* text) const {
        return QString::fromUtf8(text).replace("DIR", dir.path()).toStdString();
    }
    QTemporaryDir dir;
};

TEST_P(KindCheck, ReadersAndWritersAgree) {
    InputFile input;
    EXPECT_EQ(input.open(path()).value_or(QString()).toStdString(), expand(GetParam().reading));
    EXPECT_EQ(TargetRefusal(path(), {}).value_or(QString()).toStdString(), expand(GetParam().writing));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KindCheck,
    ::testing::Values(
        KindCase{"RegularFile", "file", "", ""},
        KindCase{"Missing", "missing", "No such file or directory", ""},
        KindCase{"Folder", "folder", "it is a folder", "a folder of that name is in the way"},
        KindCase{"Fifo", "fifo", "it is not a regular file", "it is not a regular file"},
        KindCase{"LinkToAFile", "link", "",
                 "it is a symbolic link (to DIR/real.txt); an output is never written through a link"},
        KindCase{"DanglingLink", "dangling", "it is a link to DIR/gone.txt: No such file or directory",
                 "it is a symbolic link (to DIR/gone.txt); an output is never written through a link"}),
    [](const auto& info) { return std::string(info.param.name); });

// Appending one line after another (the sharing dry run): a new file or a regular one takes the
// line; a link, a protected file (under another name too), a folder or a pipe is refused with
// the file's name, and nothing anywhere changes.
struct AppendCase {
    const char* name;
    const char* make;      // "missing", "file", "link", "protected", "hardlink", "folder", "fifo"
    const char* error;     // "" when the line is appended
    const char* itHolds;   // what the path reads afterwards
    const char* realHolds; // the file a link or a hard link names, afterwards
};

class Appending : public ::testing::TestWithParam<AppendCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteFile(real(), "calibration\n");
        const std::string what = GetParam().make;
        const QByteArray at = QFile::encodeName(path());
        if (what == "file") WriteFile(path(), "first\n");
        if (what == "link") {
            WriteFile(dir.filePath("old.txt"), "old\n");
            ASSERT_EQ(::symlink("old.txt", at.constData()), 0);
        }
        if (what == "hardlink") {
            ASSERT_EQ(::link(QFile::encodeName(real()).constData(), at.constData()), 0);
        }
        if (what == "folder") {
            ASSERT_TRUE(QDir(dir.path()).mkdir("out.txt"));
        }
        if (what == "fifo") {
            ASSERT_EQ(::mkfifo(at.constData(), 0600), 0);
        }
    }
    QString path() const { return dir.filePath("out.txt"); }
    QString real() const { return dir.filePath("real.csv"); }
    std::vector<ProtectedFile> protectedFiles() const {
        const std::string what = GetParam().make;
        const QString name = what == "protected" ? path() : real();
        return {{name, QStringLiteral("it is the calibration file in use")}};
    }
    QTemporaryDir dir;
};

TEST_P(Appending, TakesTheLineOnlyWhereAWholeFileCouldGo) {
    const auto error = AppendToFile(path(), protectedFiles(), "second\n");
    EXPECT_EQ(error.value_or(QString()).toStdString(),
              QString::fromUtf8(GetParam().error).replace("DIR", dir.path()).toStdString());
    if (std::string(GetParam().make) != "fifo" && std::string(GetParam().make) != "folder") {
        EXPECT_EQ(ReadFile(path()).toStdString(), GetParam().itHolds);
    }
    EXPECT_EQ(ReadFile(real()).toStdString(), GetParam().realHolds);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, Appending,
    ::testing::Values(
        AppendCase{"NewFile", "missing", "", "second\n", "calibration\n"},
        AppendCase{"ExistingFile", "file", "", "first\nsecond\n", "calibration\n"},
        AppendCase{"LinkToAFile", "link",
                   "Cannot write DIR/out.txt: it is a symbolic link (to DIR/old.txt); an output is never "
                   "written through a link",
                   "old\n", "calibration\n"},
        AppendCase{"ProtectedFile", "protected",
                   "Cannot write DIR/out.txt: it is the calibration file in use", "<missing>",
                   "calibration\n"},
        AppendCase{"HardLinkToAProtectedFile", "hardlink",
                   "Cannot write DIR/out.txt: it is the calibration file in use", "calibration\n",
                   "calibration\n"},
        AppendCase{"Folder", "folder", "Cannot write DIR/out.txt: a folder of that name is in the way", "",
                   "calibration\n"},
        AppendCase{"Fifo", "fifo", "Cannot write DIR/out.txt: it is not a regular file", "",
                   "calibration\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file another library makes by its name (SQLite, a new archive): it appears at the path whole
// or not at all, and nothing else is left in the folder.
struct CreateCase {
    const char* name;
    const char* make; // what is at the path before: "missing", "link"; "appears": made by fill
    bool fillFails;
    const char* error; // "" when it succeeded
    bool existed;
    const char* itHolds;  // what the path reads afterwards
    const char* leftover; // every name in the folder afterwards, sorted
};

class CreatingWhole : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreatingWhole, MovesTheFileIntoPlaceOrLeavesNothing) {
    QTemporaryDir dir;
    const CreateCase& c = GetParam();
    const QString path = dir.filePath("archive.sqlite");
    if (std::string(c.make) == "link") {
        WriteFile(dir.filePath("victim"), "victim");
        ASSERT_EQ(::symlink("victim", QFile::encodeName(path).constData()), 0);
    }
    bool filled = false;
    const CreateResult r = CreateWhole(
        path, {},
        [&](const QString& building) -> std::optional<QString> {
            filled = true;
            EXPECT_EQ(QFileInfo(building).absolutePath(), dir.path());
            WriteFile(building, "new archive");
            WriteFile(building + "-wal", "its log");
            if (std::string(c.make) == "appears") WriteFile(path, "made by another");
            if (c.fillFails) return QStringLiteral("the disk is full");
            ::unlink(QFile::encodeName(building + "-wal").constData()); // as SQLite does at its close
            return std::nullopt;
        },
        {QStringLiteral("-wal")});
    EXPECT_EQ(r.ok, std::string(c.error).empty());
    EXPECT_EQ(r.error.toStdString(), QString::fromUtf8(c.error).replace("DIR", dir.path()).toStdString());
    EXPECT_EQ(r.existed, c.existed);
    EXPECT_EQ(filled, std::string(c.make) != "link");
    EXPECT_EQ(ReadFile(path).toStdString(), c.itHolds);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name).join(' ').toStdString(),
              c.leftover);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, CreatingWhole,
    ::testing::Values(
        CreateCase{"New", "missing", false, "", false, "new archive", "archive.sqlite"},
        CreateCase{"FillFails", "missing", true, "Cannot write DIR/archive.sqlite: the disk is full", false,
                   "<missing>", ""},
        CreateCase{"AnotherMadeItMeanwhile", "appears", false, "", true, "made by another", "archive.sqlite"},
        CreateCase{
            "Link", "link", false,
            "Cannot write DIR/archive.sqlite: it is a symbolic link (to DIR/victim); an output is never "
            "written through a link",
            false, "victim", "archive.sqlite victim"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
