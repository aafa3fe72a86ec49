// Output files under hostile conditions: a full disk, a device as target, and a process killed
// while it writes. The previous file is either kept whole or replaced whole.

#include "csv_writer.h"
#include "sample_log.h"
#include "tlm_writer.h"
#include "value_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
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

TEST(BadTarget, LinkToADeviceIsNeverReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("pass.csv")));
    const WriteResult r = WriteCsv(dir.filePath("pass.csv"), ValueTable(), {}, TextForms(QLocale::c()),
                                   {.logPath = dir.filePath("pass.kss")});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.endsWith("it is not a regular file")) << r.error.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("pass.csv")).isSymLink());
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

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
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
        _exit(!csv.ok && !tlm.ok && reasons ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writes must fail with the reason";
    EXPECT_EQ(Read(dir.filePath("pass.csv")), "previous csv\r\n");
    EXPECT_EQ(Read(dir.filePath("pass.tlm")), "previous report\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

// corvane-decode killed at different moments of a large CSV: the CSV is always either the
// old one or the complete new one.
TEST(BadTarget, KilledWhileWritingLeavesOldOrNewNeverAMix) {
    QTemporaryDir dir;
    const QString log = dir.filePath("big.kss");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    samplelog::Options options;
    options.sizeBytes = 20'000'000;
    samplelog::WriteSampleLog(f, options);
    f.close();

    auto decode = [&] {
        auto* p = new QProcess;
        p->start(QStringLiteral(CORVANE_DECODE), {QStringLiteral("--locale"), QStringLiteral("de_DE"), log});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    };
    QProcess* full = decode();
    ASSERT_TRUE(full->waitForFinished(120000));
    delete full;
    const QByteArray complete = Read(dir.filePath("big.csv"));
    ASSERT_GT(complete.size(), 10'000'000);

    const QByteArray old = "old csv\r\n";
    for (int delayMs : {30, 120, 250, 400, 600}) {
        QFile csv(dir.filePath("big.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write(old);
        csv.close();
        QProcess* p = decode();
        QThread::msleep(delayMs);
        p->kill();
        p->waitForFinished();
        delete p;
        const QByteArray now = Read(dir.filePath("big.csv"));
        EXPECT_TRUE(now == old || now == complete)
            << "killed after " << delayMs << " ms: " << now.size() << " bytes";
    }
}

} // namespace
} // namespace corvane
