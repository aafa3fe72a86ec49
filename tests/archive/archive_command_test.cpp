// corvane-decode --archive: the exact forms scripts rely on (--import LOG..., --export OUT.csv
// with --from and --to, --listen HOST:PORT --archive FILE LOG), their lines, their exit statuses
// and their usage errors.

#include "archive_kit.h"
#include "batch_decoder.h"
#include "calibration.h"
#include "golden.h"
#include "kiss_tcp_server.h"
#include "signal_process.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr std::uint32_t S = Sep28; // 2009-09-28T08:00:00Z
// A2 lies one minute after S and A3 one hour after it; the period exports below depend on these
// gaps.
const QByteArray A1 = FullAt(S, 1);
const QByteArray A2 = ShortAt(S + 60, 2);
const QByteArray A3 = FullAt(S + 3600, 3);

class ArchiveCommand : public ::testing::Test {
protected:
    // Every test starts from the same folder: a calibration table, two logs, and an archive path
    // that does not exist yet.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QByteArray calibration;
        // One row per shown channel, all with the same fields, followed by a NOTES line.
        for (int c = 0; c < ShownChannels; ++c)
            calibration +=
                QStringLiteral("C;%1;Ch%1;0.5;0.01;0;0;0;0;V;0;10;Channel %1\r\n").arg(c).toLatin1();
        WriteFile(path("CorvaneCoef.csv"), calibration + "NOTES\r\n");
        // The import test expects a.kss to give two telemetry frames, one other frame and one
        // frame dropped as malformed.
        a = WriteFile(path("a.kss"),
                      Kiss(A1) + Kiss(OtherFrame()) + Kiss(A2) + Kiss(QByteArray::fromHex("00c0")));
        // b.kss repeats A2, so importing both logs yields three distinct rows and one duplicate.
        b = WriteFile(path("b.kss"), Kiss(A2) + Kiss(A3));
        archive = path("station.sqlite");
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // Runs corvane-decode with the arguments, @ standing for the test's folder.
    int run(const QStringList& args) {
        // Cleared for each run, so every expectation sees only the latest command's output.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        QStringList full{QStringLiteral("corvane-decode")};
        for (const QString& arg : args)
            full << QString(arg).replace(QLatin1Char('@'), dir.path());
        // Runs in-process: the exit status is returned and the output lands in out and err.
        return RunDecodeCommand(full, dir.path(), o, e);
    }
    QString at(const char* text) const {
        return QString::fromUtf8(text).replace(QLatin1Char('@'), dir.path());
    }
    // What converting one log of these frames writes.
    QByteArray converted(const std::vector<QByteArray>& frames, const char* locale) {
        // Builds a separate log in another temporary folder and converts it with the same
        // calibration, giving the CSV an export should match.
        QByteArray log;
        for (const QByteArray& f : frames)
            log += Kiss(f);
        QTemporaryDir other;
        const QString copy = WriteFile(other.filePath(QStringLiteral("frames.kss")), log);
        QString o, e;
        QTextStream os(&o), es(&e);
        // An EXPECT rather than an ASSERT, so a failed conversion is reported while the function
        // still returns whatever CSV exists.
        EXPECT_EQ(RunDecodeCommand(
                      {"corvane-decode", "--locale", locale, "--calibration", path("CorvaneCoef.csv"), copy},
                      dir.path(), os, es),
                  0);
        return ReadFile(other.filePath(QStringLiteral("frames.csv")));
    }

    QTemporaryDir dir;
    QString a, b, archive;
    QString out, err;
};

TEST_F(ArchiveCommand, ImportsEachLogAndSaysWhatItAdded) {
    // Exit status 1 because one log is missing, yet the others are still imported in order. Naming
    // a.kss a second time adds nothing.
    EXPECT_EQ(
        run({"--archive", "@/station.sqlite", "--import", "@/a.kss", "@/missing.kss", "@/b.kss", "@/a.kss"}),
        1);
    EXPECT_EQ(
        out.toStdString(),
        at("@/a.kss: 2 telemetry frames added, 0 duplicates skipped, 1 other frames ignored, 1 dropped as "
           "malformed; archive @/station.sqlite\n"
           "@/b.kss: 1 telemetry frames added, 1 duplicates skipped, 0 other frames ignored, 0 dropped as "
           "malformed; archive @/station.sqlite\n"
           "@/a.kss: 0 telemetry frames added, 2 duplicates skipped, 1 other frames ignored, 1 dropped as "
           "malformed; archive @/station.sqlite\n")
            .toStdString());
    EXPECT_EQ(err.toStdString(), at("Cannot read @/missing.kss: No such file or directory\n").toStdString());
    // Only A1, A2 and A3: the duplicate A2 in b.kss and the second pass over a.kss add no rows.
    EXPECT_EQ(Rows(archive).size(), 3u);

    // The archive is refused as its own import, before it is read.
    EXPECT_EQ(run({"--archive", "@/station.sqlite", "--import", "@/station.sqlite"}), 1);
    EXPECT_EQ(err.toStdString(),
              at("Cannot read @/station.sqlite: it is the archive itself\n").toStdString());
}

TEST_F(ArchiveCommand, ExportsAPeriodAsTheConverterWould) {
    ASSERT_EQ(run({"--archive", "@/station.sqlite", "--import", "@/b.kss", "@/a.kss"}), 0)
        << err.toStdString();
    EXPECT_EQ(run({"--archive", "@/station.sqlite", "--export", "@/all.csv", "--locale", "de_DE"}), 0)
        << err.toStdString();
    EXPECT_EQ(out.toStdString(),
              at("@/station.sqlite: 3 telemetry frames exported; CSV @/all.csv\n").toStdString());
    // SameLines compares against the converter's own output for the same frames in the same
    // locale.
    EXPECT_TRUE(SameLines(converted({A1, A2, A3}, "de_DE"), ReadFile(path("all.csv"))));

    // 10:00:00+02:00 is 08:00:00Z, so both bounds fall on the instant of A1. Only A1 is expected,
    // which shows that both bounds are inclusive.
    EXPECT_EQ(run({"--archive", "@/station.sqlite", "--export", "@/period.csv", "--from",
                   "2009-09-28T08:00:00Z", "--to", "2009-09-28T10:00:00+02:00", "--locale", "C"}),
              0)
        << err.toStdString();
    EXPECT_TRUE(SameLines(converted({A1}, "C"), ReadFile(path("period.csv"))));
    // Fractions of a second: the period takes the whole seconds within it.
    EXPECT_EQ(run({"--archive", "@/station.sqlite", "--export", "@/period.csv", "--from",
                   "2009-09-28T08:00:00.001Z", "--to", "2009-09-28T09:00:00.999Z", "--locale", "C"}),
              0);
    // 08:00:00.001 moves the start past A1, and 09:00:00.999 still admits A3 at S+3600, so A2 and
    // A3 are exported.
    EXPECT_TRUE(SameLines(converted({A2, A3}, "C"), ReadFile(path("period.csv"))));
}

TEST_F(ArchiveCommand, ExportNeverReplacesTheCalibrationOrTheArchive) {
    ASSERT_EQ(run({"--archive", "@/station.sqlite", "--import", "@/a.kss"}), 0);
    // Digests taken before the refused exports show that neither file is touched.
    const QByteArray calibration = Digest(path("CorvaneCoef.csv")), stored = Digest(archive);
    // No --calibration is given, yet the CorvaneCoef.csv in the run folder is named as the
    // calibration in use.
    EXPECT_EQ(run({"--archive", "@/station.sqlite", "--export", "@/CorvaneCoef.csv"}), 1);
    EXPECT_EQ(err.toStdString(), at("Cannot write @/CorvaneCoef.csv: it is the calibration file in use "
                                    "(@/CorvaneCoef.csv)\n")
                                     .toStdString());
    EXPECT_EQ(run({"--archive", "@/station.sqlite", "--export", "@/station.sqlite"}), 1);
    EXPECT_EQ(
        err.toStdString(),
        at("Cannot write @/station.sqlite: it is the archive being read (@/station.sqlite)\n").toStdString());
    EXPECT_EQ(Digest(path("CorvaneCoef.csv")), calibration);
    EXPECT_EQ(Digest(archive), stored);
}

struct UsageCase {
    const char* name;
    QStringList args;
    int status;
    const char* err; // the first line; @ the test's folder
};

// Makes gtest show a failing case by its name.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

// Inherits the fixture, so each case runs in a fresh folder with the same files.
class ArchiveUsage : public ArchiveCommand, public ::testing::WithParamInterface<UsageCase> {};

// Refused before anything is read or written: no archive appears, no file changes.
TEST_P(ArchiveUsage, IsRefusedAndWritesNothing) {
    // This file must survive every refused command unchanged, including one that names it as the
    // archive.
    WriteFile(path("notes.txt"), "my notes");
    EXPECT_EQ(run(GetParam().args), GetParam().status);
    // Only the first line of standard error is compared.
    EXPECT_EQ(err.section(QLatin1Char('\n'), 0, 0).toStdString(), at(GetParam().err).toStdString());
    // No archive may appear, not even from cases that name one and would import into it.
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_FALSE(QFileInfo::exists(path("out.csv")));
    EXPECT_EQ(ReadFile(path("notes.txt")), "my notes");
}

// Every case exits with status 2, which keeps usage errors apart from the status 1 of a failed
// read or write above.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ArchiveUsage,
    ::testing::Values(
        UsageCase{"ImportWithoutArchive",
                  {"--import", "@/a.kss"},
                  2,
                  "--import, --export, --from and --to need --archive FILE."},
        UsageCase{"ArchiveAlone",
                  {"--archive", "@/station.sqlite", "@/a.kss"},
                  2,
                  "--archive needs either --import LOG... or --export OUT.csv."},
        UsageCase{"ImportAndExport",
                  {"--archive", "@/station.sqlite", "--import", "--export", "@/out.csv", "@/a.kss"},
                  2,
                  "--archive needs either --import LOG... or --export OUT.csv."},
        UsageCase{"ImportWithoutLog", {"--archive", "@/station.sqlite", "--import"}, 2, "No log given."},
        UsageCase{"ImportWithAPeriod",
                  {"--archive", "@/station.sqlite", "--import", "--from", "2009-09-28T08:00:00Z", "@/a.kss"},
                  2,
                  "--from and --to go with --export."},
        UsageCase{"ExportWithALog",
                  {"--archive", "@/station.sqlite", "--export", "@/out.csv", "@/a.kss"},
                  2,
                  "--export takes no LOG."},
        UsageCase{"TimeWithoutItsZone",
                  {"--archive", "@/station.sqlite", "--export", "@/out.csv", "--from", "2009-09-28T08:00:00"},
                  2,
                  "Bad --from 2009-09-28T08:00:00: give an ISO 8601 UTC time such as 2009-09-28T08:00:00Z"},
        UsageCase{"NoTimeAtAll",
                  {"--archive", "@/station.sqlite", "--export", "@/out.csv", "--to", "yesterday"},
                  2,
                  "Bad --to yesterday: give an ISO 8601 UTC time such as 2009-09-28T08:00:00Z"},
        UsageCase{"BeyondTheSatellitesClock",
                  {"--archive", "@/station.sqlite", "--export", "@/out.csv", "--to", "2200-01-01T00:00:00Z"},
                  2,
                  "Bad --to 2200-01-01T00:00:00Z: satellite times run from 1970 to 2106"},
        UsageCase{"FromAfterTo",
                  {"--archive", "@/station.sqlite", "--export", "@/out.csv", "--from", "2009-09-29T00:00:00Z",
                   "--to", "2009-09-28T00:00:00Z"},
                  2,
                  "--from 2009-09-29T00:00:00Z is after --to 2009-09-28T00:00:00Z"},
        UsageCase{"ListenAndImport",
                  {"--listen", "127.0.0.1:8001", "--archive", "@/station.sqlite", "--import", "@/a.kss"},
                  2,
                  "--listen records; --import and --export are runs of their own."},
        // An export reads an archive: it makes none.
        UsageCase{"ExportOfNoArchive",
                  {"--archive", "@/station.sqlite", "--export", "@/out.csv"},
                  2,
                  "Cannot open archive @/station.sqlite: no such file"},
        UsageCase{"ImportIntoAFileThatIsNoArchive",
                  {"--archive", "@/notes.txt", "--import", "@/a.kss"},
                  2,
                  "Cannot open archive @/notes.txt: it is not an SQLite database"}),
    [](const auto& info) { return std::string(info.param.name); });

// The program itself, recording from a TNC into its log and the archive until SIGINT.
TEST_F(ArchiveCommand, ListenKeepsEachFrameInTheArchive) {
    // A local server that plays a script: it waits for the program to connect, then sends A1, a
    // non-telemetry frame and A2.
    KissTcpServer server;
    ASSERT_TRUE(server.listen());
    QProcess decode;
    decode.start(QStringLiteral(CORVANE_DECODE), {"--calibration", path("CorvaneCoef.csv"), "--listen",
                                                  server.hostPort(), "--archive", archive, path("pass.kss")});
    // before and after bracket the recording, so each row's reception time can be checked against
    // the wall clock.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    using namespace script;
    ASSERT_TRUE(server.run({AwaitClient(), Send(Kiss(A1) + Kiss(OtherFrame()) + Kiss(A2))}))
        << server.error().toStdString();
    // Waits until the program's log is longer than the two telemetry frames' KISS encodings alone,
    // before the signal is sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ReadFile(path("pass.kss")).size() > Kiss(A1).size() + Kiss(A2).size(); }, 20000));
    // SIGINT ends the listening run normally: exit status 0 and both summary lines are expected.
    ASSERT_TRUE(testing::SignalProcess(decode, SIGINT));
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode.state() == QProcess::NotRunning; }, 20000));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardOutput()).toStdString(),
              QStringLiteral(
                  "%1: 2 telemetry frames stored, 1 other frames ignored, 0 dropped as malformed; CSV %2\n"
                  "%3: 2 telemetry frames added, 0 duplicates skipped; archive %4\n")
                  .arg(path("pass.kss"), path("pass.csv"), server.hostPort(), archive)
                  .toStdString());
    const std::vector<Row> rows = Rows(archive);
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each row holds the frame as sent, without its last byte.
        EXPECT_EQ(rows[i].bytes, (i == 0 ? A1 : A2).chopped(1));
        // The source names the TNC by the host and port it was reached at.
        EXPECT_EQ(rows[i].source, "tnc:" + server.hostPort());
        ASSERT_TRUE(rows[i].receivedMs.has_value());
        EXPECT_GE(*rows[i].receivedMs, before);
        EXPECT_LE(*rows[i].receivedMs, after);
    }
}

// An archive that cannot be opened ends the command before it records anything.
TEST_F(ArchiveCommand, ListenWithAnArchiveThatCannotBeOpened) {
    WriteFile(path("notes.txt"), "my notes");
    // Status 2, as for the usage errors.
    EXPECT_EQ(run({"--listen", "127.0.0.1:9", "--archive", "@/notes.txt", "@/pass.kss"}), 2);
    EXPECT_EQ(err.toStdString(),
              at("Cannot open archive @/notes.txt: it is not an SQLite database\n").toStdString());
    // The log named last is not even created.
    EXPECT_FALSE(QFileInfo::exists(path("pass.kss")));
    EXPECT_EQ(ReadFile(path("notes.txt")), "my notes");
}

} // namespace
} // namespace corvane
