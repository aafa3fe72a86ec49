// Hostile and broken input: every case ends in data or a clear message, never a crash or a hang,
// and what was loaded before stays.

#include "fake_window_ops.h"
#include "frame_builder.h"
#include "load_log.h"
#include "module1.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

using namespace corvane::testing;

class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (int c = 0; c < ChannelSlots; ++c)
            m.Calib[std::size_t(c)].A1 = 1;
        // Something loaded before, which bad input must not disturb.
        m.Frames.appendOther(42);
    }
    QString write(const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    LoadResult load(const QString& path) {
        LoadResult r = LoadLogFile(TextForms(QLocale::c()), {.log = path, .calibrator = Calibrator(m.Calib)});
        if (r.status == LoadResult::Done || r.status == LoadResult::CannotWrite)
            m.Frames = std::move(r.frames);
        return r;
    }
    QTemporaryDir dir;
    FakeWindowOps ops;
    Module1 m;
};

struct PathCase {
    const char* name;
    const char* path; // "@" stands for the test folder
    const char* reason;
};

QString Resolve(const char* path, const QTemporaryDir& dir) {
    return QString::fromLatin1(path).replace(QLatin1Char('@'), dir.path());
}

class BadLogPath : public BadInput, public ::testing::WithParamInterface<PathCase> {};

// Inputs that are not regular files, also behind links (each named as the user can act on it:
// the link's target), in the test folder.
void MakeBadInputs(const QTemporaryDir& dir) {
    mkfifo(qPrintable(dir.filePath("pipe")), 0600);
    QFile::link(dir.filePath("pipe"), dir.filePath("pipe-link"));
    QFile::link("/dev/zero", dir.filePath("device-link"));
    QFile::link(dir.filePath("gone"), dir.filePath("dangling-link"));
    // The installed layout under a prefix, with the calibration table removed from etc/.
    QFile::link("etc/corvane-telemetry/CorvaneCoef.csv", dir.filePath("CorvaneCoef.csv"));
}

TEST_P(BadLogPath, ClearMessageAndThePreviousFramesStay) {
    MakeBadInputs(dir);
    const QString path = Resolve(GetParam().path, dir);
    QElapsedTimer clock;
    clock.start();
    const LoadResult r = load(path);
    EXPECT_LT(clock.elapsed(), 5000) << "opening never blocks";
    EXPECT_EQ(r.status, LoadResult::CannotRead);
    EXPECT_EQ(r.error, QStringLiteral("Cannot read %1: ").arg(path) + Resolve(GetParam().reason, dir));
    ASSERT_EQ(m.FrameCount(), 1u);
    EXPECT_EQ(m.Frames.time(1), 42u);
}

INSTANTIATE_TEST_SUITE_P(Paths, BadLogPath,
                         ::testing::Values(PathCase{"Empty", "", "no file given"},
                                           PathCase{"Missing", "@/missing.kss", "No such file or directory"},
                                           PathCase{"Folder", "@", "it is a folder"},
                                           PathCase{"Pipe", "@/pipe", "it is not a regular file"},
                                           PathCase{"Device", "/dev/zero", "it is not a regular file"},
                                           PathCase{"ReadFails", "/proc/self/mem", "Input/output error"},
                                           PathCase{"LinkToAPipe", "@/pipe-link",
                                                    "it is a link to @/pipe: it is not a regular file"},
                                           PathCase{"LinkToACharacterDevice", "@/device-link",
                                                    "it is a link to /dev/zero: it is not a regular file"},
                                           PathCase{"DanglingLink", "@/dangling-link",
                                                    "it is a link to @/gone: No such file or directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

class BadCalibrationPath : public BadInput, public ::testing::WithParamInterface<PathCase> {};

TEST_P(BadCalibrationPath, OpenErrorAndTheRowsStay) {
    MakeBadInputs(dir);
    m.Calib[3].Name = "Kept";
    EXPECT_FALSE(LoadCalibration(m, ops, Resolve(GetParam().path, dir)));
    ASSERT_EQ(ops.messages.size(), 1u);
    EXPECT_TRUE(ops.messages[0].text.contains("\r\nError # 1\r\ncannot "))
        << ops.messages[0].text.toStdString();
    EXPECT_TRUE(ops.messages[0].text.endsWith(Resolve(GetParam().reason, dir)))
        << ops.messages[0].text.toStdString();
    EXPECT_EQ(ops.relabels, 0);
    EXPECT_EQ(m.Calib[3].Name, "Kept");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadCalibrationPath,
    ::testing::Values(
        PathCase{"Missing", "@/missing.csv", "No such file or directory"},
        PathCase{"Folder", "@", "it is a folder"}, PathCase{"Pipe", "@/pipe", "it is not a regular file"},
        PathCase{"ReadFails", "/proc/self/mem", "Input/output error"},
        PathCase{"LinkToAPipe", "@/pipe-link", "it is a link to @/pipe: it is not a regular file"},
        PathCase{"LinkToACharacterDevice", "@/device-link",
                 "it is a link to /dev/zero: it is not a regular file"},
        // The file the user edits is named, and how to get it back.
        PathCase{"InstalledTableRemoved", "@/CorvaneCoef.csv",
                 "cannot open @/CorvaneCoef.csv: it is a link to "
                 "@/etc/corvane-telemetry/CorvaneCoef.csv: No such file or directory; restore it "
                 "by installing again: cmake --install BUILD --prefix @"}),
    [](const auto& info) { return std::string(info.param.name); });

const QByteArray Row = "X;5;Battery;0;0.01;0;0;0;0;V;3.3;4.2;Battery voltage\r\n";

// A gigabyte of calibration file, made as it is read: how much of it the reader takes is counted.
class GeneratedFile : public QIODevice {
public:
    GeneratedFile(QByteArray start, char fill) : start_(std::move(start)), fill_(fill) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return Size; }
    qint64 bytesRead() const { return offset_; }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = std::min(max, Size - offset_);
        for (qint64 i = 0; i < n; ++i, ++offset_)
            data[i] = offset_ < start_.size() ? start_[offset_] : fill_;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 Size = qint64(1) << 30;
    QByteArray start_;
    char fill_;
    qint64 offset_ = 0;
};

struct HugeCase {
    const char* name;
    QByteArray start; // then the fill byte to a gigabyte
    char fill;
    int error; // 0: loads
    qint64 mostBytesRead;
};

class HugeCalibration : public ::testing::TestWithParam<HugeCase> {};

// A file that is no calibration table fails at its first bad line, long before its end.
TEST_P(HugeCalibration, StopsAtTheFirstBadLine) {
    GeneratedFile file(GetParam().start, GetParam().fill);
    CalibTable table;
    const auto error = ParseCalibration(file, table);
    EXPECT_EQ(error ? error->number : 0, GetParam().error);
    EXPECT_LE(file.bytesRead(), GetParam().mostBytesRead);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HugeCalibration,
    ::testing::Values(HugeCase{"Zeros", "", '\0', CalibError::NulByte, 64 << 10},
                      HugeCase{"ZerosAfterARow", Row, '\0', CalibError::NulByte, 64 << 10},
                      HugeCase{"LineEnds", "", '\n', CalibError::EmptyLine, 64 << 10},
                      HugeCase{"OneLongLine", "", 'a', CalibError::LineTooLong, 17 << 20},
                      HugeCase{"ZerosAfterTheNotes", Row + "NOTES\r\n", '\0', 0, 64 << 10}),
    [](const auto& info) { return std::string(info.param.name); });

struct LogCase {
    const char* name;
    QByteArray log;
    qint64 stored, ignored, dropped;
};

class BadLogBytes : public BadInput, public ::testing::WithParamInterface<LogCase> {};

TEST_P(BadLogBytes, DecodesWhatItCanAndCountsTheRest) {
    const LoadResult r = load(write("log.kss", GetParam().log));
    ASSERT_EQ(r.status, LoadResult::Done);
    EXPECT_EQ(r.stats.stored, GetParam().stored);
    EXPECT_EQ(r.stats.ignored, GetParam().ignored);
    EXPECT_EQ(r.stats.dropped, GetParam().dropped);
    EXPECT_EQ(m.FrameCount(), std::size_t(GetParam().stored));
}

const QByteArray Good = Kiss(Frame(Triples(78)));

INSTANTIATE_TEST_SUITE_P(
    Logs, BadLogBytes,
    ::testing::Values(
        LogCase{"Empty", QByteArray(), 0, 0, 0},
        LogCase{"OversizeFrame", Good + QByteArray(1, char(0xC0)) + QByteArray(5000, 'x') + Good, 2, 0, 1},
        LogCase{"DanglingEscapeAtEnd", Good + QByteArray("\xC0\x00\xDB", 3), 1, 0, 1},
        LogCase{"ShorterThanAddressBlock", Good + Kiss(QByteArray::fromHex("00a8989ac0")), 1, 0, 1},
        LogCase{"TelemetryWithoutTime", Good + Kiss(Frame({}).left(19) + QByteArray(1, char(0xC0))), 1, 0, 1},
        LogCase{"ChannelsAbove129", Kiss(Frame({{200, 1}, {130, 2}, {255, 3}})), 1, 0, 0},
        LogCase{"TimesAtAndAbove2To31", Kiss(Frame(Triples(78), 0x80000000u)) + Kiss(Frame(Triples(78), ~0u)),
                2, 0, 0},
        LogCase{"TruncatedLastFrame", Good + Good.left(100), 1, 0, 1},
        LogCase{"MillionFends", QByteArray(1000000, char(0xC0)), 0, 0, 0},
        // FESC FESC is a protocol error: both go, and nothing of the frame is left.
        LogCase{"AllEscapes",
                QByteArray(1, char(0xC0)) + QByteArray(100000, char(0xDB)) + QByteArray(1, char(0xC0)), 0, 0,
                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadInput, HundredMegabytesWithoutAnyFend) {
    const QString path = dir.filePath("noise.kss");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray block(1 << 20, 'A');
    for (int i = 0; i < 100; ++i)
        f.write(block);
    f.close();
    const LoadResult r = load(path);
    EXPECT_EQ(r.status, LoadResult::Done);
    EXPECT_EQ(r.stats.stored + r.stats.ignored + r.stats.dropped, 0);
    EXPECT_EQ(m.FrameCount(), 0u);
}

// Out of memory while a log is read, or while its CSV is written: a clear message, never a
// crash; a log that could not be read leaves the previous frames. Each load runs in a fresh
// process under an address-space limit (tests/decoder/low_memory_load.cpp), where no memory
// freed by earlier tests can hide the limit.
struct MemoryCase {
    const char* name;
    int frames;       // telemetry frames in the log
    qint64 headroom;  // bytes the process may take on top of what it holds
    const char* load; // the load's status, frames in the store afterwards and its message ("@": the
                      // test folder), or the start of it
};

class OutOfMemory : public BadInput, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(OutOfMemory, EndsInAMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer maps its shadow memory over the whole address space, past any limit";
#else
    const MemoryCase& c = GetParam();
    const QString path = dir.filePath("huge.kss");
    {
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        for (int i = 0; i < c.frames; ++i)
            log.write(Good);
    }
    QProcess load;
    load.start(QStringLiteral(CORVANE_LOW_MEMORY_LOAD), {path, QString::number(c.headroom)});
    ASSERT_TRUE(load.waitForFinished(60000));
    ASSERT_EQ(load.exitStatus(), QProcess::NormalExit) << load.readAllStandardError().toStdString();
    const std::string output = load.readAllStandardOutput().toStdString();
    const std::string expected =
        QString::fromLatin1(c.load).replace(QLatin1Char('@'), dir.path()).toStdString();
    EXPECT_EQ(output.substr(0, expected.size()), expected) << output;
#endif
}

INSTANTIATE_TEST_SUITE_P(Loads, OutOfMemory,
                         ::testing::Values(
                             // About 52 MB of frames: the previous frame stays.
                             MemoryCase{"WhileReading", 300000, 16 << 20,
                                        "1\n1\nCannot read @/huge.kss: not enough memory for its "},
                             // The frames fit in one chunk of 6 MB; the CSV's blocks do not.
                             MemoryCase{"WhileWritingTheCsv", 20000, 7 << 20,
                                        "2\n20000\nCannot write @/huge.csv: not enough memory\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BadInput, TheLogIsNeverWritten) {
    const QString path = write("pass.kss", Good + Good);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto before = QFileInfo(path).lastModified();
    const QByteArray hash = QCryptographicHash::hash(Good + Good, QCryptographicHash::Sha256);
    ASSERT_EQ(load(path).stats.stored, 2);
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(log.readAll(), QCryptographicHash::Sha256), hash);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);
}

} // namespace
} // namespace corvane
