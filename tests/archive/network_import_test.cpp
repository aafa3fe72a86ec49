// Files of the SatNOGS database into the archive: the data export CSV and the telemetry API's
// JSON, recognised by their content; each frame stored once with who heard it when; bad lines
// and objects named and left out, the good frames kept; the station's own frames left as they
// were.

#include "afsk_modulator.h"
#include "archive.h"
#include "archive_import.h"
#include "archive_kit.h"
#include "network_import.h"
#include "share_queue.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace corvane::testing;

const QByteArray A1 = FullAt(Sep28);
const QByteArray A2 = ShortAt(Sep28 + 60);
constexpr qint64 T1 = 1797170709000; // 2026-12-13 14:05:09 UTC
constexpr qint64 T2 = 1797170770000; // 2026-12-13 14:06:10 UTC
constexpr qint64 T3 = 1797163631000; // 2026-12-13 12:07:11 UTC

// The AX.25 frame of a frame as the KISS reader hands it over: no type byte, no FEND.
QByteArray Ax25(const QByteArray& frame) {
    // Takes one byte off each end of the frame. The archive rows further down are compared with
    // A1.chopped(1), which keeps the first byte and drops only the last.
    return frame.mid(1).chopped(1);
}
// Upper-case hex. The first export case also passes Hex(A2).toLower(), so hex digits of either
// case must be accepted.
QByteArray Hex(const QByteArray& frame) {
    return Ax25(frame).toHex().toUpper();
}
// The frame with WithFcs applied, in lower-case hex. The cases that use it expect the same heard
// rows and, through the check at the end of the test, the same stored bytes as without, so the
// import must recognise what WithFcs adds and not keep it.
QByteArray HexWithFcs(const QByteArray& frame) {
    return radiotools::WithFcs(Ax25(frame)).toHex();
}

// One row of the heard table, joined to its observer's name and its frame's sat_time. The
// defaulted == lets whole vectors of them be compared in EXPECT_EQ.
struct Heard {
    QString observer;
    qint64 receivedMs = 0;
    qint64 satTime = 0;
    bool operator==(const Heard&) const = default;
};
// Lets googletest print a Heard in a failure message instead of dumping its bytes.
void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{" << h.observer.toStdString() << ", " << h.receivedMs << ", " << h.satTime << "}";
}

// Rows are ordered by frame id, then by received_ms. Frames therefore come in the order they were
// stored, and each frame's hearings come earliest first.
std::vector<Heard> HeardRows(const QString& archive) {
    return ReadRows<Heard>(
        archive,
        QStringLiteral("SELECT o.name, h.received_ms, f.sat_time FROM heard h JOIN observer o "
                       "ON o.id = h.observer JOIN frame f ON f.id = h.frame ORDER BY f.id, "
                       "h.received_ms"),
        [](const QSqlQuery& q) {
            // Indexes follow the column order of the SELECT above: name, received_ms, sat_time.
            return Heard{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()};
        });
}

// One object shaped like the telemetry API's. hex, timestamp and observer are pasted in without
// escaping, so callers must pass text with no quotes or backslashes.
QByteArray JsonItem(const QByteArray& hex, const char* timestamp, const char* observer) {
    return R"({"sat_id":"XYZ","norad_cat_id":99999,"frame":")" + hex + R"(","timestamp":")" + timestamp +
           R"(","observer":")" + observer + R"(","app_source":"network"})";
}

// One import case: the file's name and content, then the expected status, counters, problems,
// error fragment and heard rows.
struct FileCase {
    const char* name;
    const char* file; // the extension says nothing: the content does
    QByteArray bytes;
    ImportResult::Status status;
    // added and duplicates are compared with ImportResult's own fields; ignored and dropped are
    // compared with its stats.
    qint64 added, duplicates, ignored, dropped;
    QStringList problems;
    const char* error; // a part of the message; "" for none
    std::vector<Heard> heard;
};
// Prints only the case's name, so a failing parameter is reported by name rather than as a dump of
// its bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// Five elements: one good object, then four bad ones. The bad ones are a timestamp with no zone, a
// frame of three hex digits, an object lacking observer, and the bare number 17. The expected
// problems locate each by byte offset. For example, indexOf of the sat_id key from 2 skips the
// first object at byte 1 and finds the second; size() - 3 is where the 1 of 17 starts, before 7
// and ].
const QByteArray BadJson = "[" + JsonItem(Hex(A1), "2026-12-13T14:05:09Z", "DL1ABC-JN49fr") + ",\n" +
                           JsonItem(Hex(A2), "2026-12-13T14:06:10", "OK2XYZ-JN79") + ",\n" +
                           JsonItem("ABC", "2026-12-13T14:06:10Z", "OK2XYZ-JN79") + ",\n" +
                           R"({"frame":"00","timestamp":"2026-12-13T14:06:10Z"})" + ",\n" + "17" + "]";

const std::vector<FileCase> FileCases = {
    {"ExportCsv",
     "export.txt",
     "2026-12-13 14:05:09|" + Hex(A1) + "\n2026-12-13 14:06:10|" + Hex(A2).toLower() + "\r\n",
     ImportResult::Done,
     2,
     0,
     0,
     0,
     {},
     "",
     {{"", T1, Sep28}, {"", T2, Sep28 + 60}}},
    {"ExportCsvWithFcs",
     "export.csv",
     "2026-12-13 14:05:09|" + HexWithFcs(A1) + "\n",
     ImportResult::Done,
     1,
     0,
     0,
     0,
     {},
     "",
     {{"", T1, Sep28}}},
    {"ExportCsvBadLines",
     "export.csv",
     "2026-12-13 14:05:09|" + Hex(A1) + "\n2026-12-13 14:05:10 " + Hex(A2) + "\n2026-12-13 14:05:11|ABC\n" +
         "2026-12-13 14:05:12|0G\n2026-12-13T14:05:13|00\n\n2026-12-13 14:06:10|" + Hex(OtherFrame()) + "\n" +
         "2026-12-13 14:06:10|" + Hex(A2),
     ImportResult::Done,
     2,
     0,
     1,
     4,
     {"line 2: no '|' between time and frame", "line 3: a frame of an odd number of hex digits",
      "line 4: a frame with a character that is not hex at 2", "line 5: no time YYYY-MM-DD HH:MM:SS"},
     "",
     {{"", T1, Sep28}, {"", T2, Sep28 + 60}}},
    {"TelemetryList",
     "frames.kss",
     "[" + JsonItem(Hex(A1), "2026-12-13T14:05:09Z", "DL1ABC-JN49fr") + "," +
         JsonItem(HexWithFcs(A2), "2026-12-13T16:06:10.000+02:00", "OK2XYZ-JN79") + "]",
     ImportResult::Done,
     2,
     0,
     0,
     0,
     {},
     "",
     {{"DL1ABC-JN49fr", T1, Sep28}, {"OK2XYZ-JN79", T2, Sep28 + 60}}},
    {"TelemetryPageOfTheApi",
     "page.json",
     R"({"count": 3, "next": null, "previous": null, "results": [)" +
         JsonItem(Hex(A1), "2026-12-13T14:05:09Z", "DL1ABC-JN49fr") + ", " +
         JsonItem(Hex(A1), "2026-12-13T12:07:11.000250Z", "OK2XYZ-JN79") + ", " +
         JsonItem(Hex(A1), "2026-12-13T14:06:10Z", "DL1ABC-JN49fr") + "]}",
     ImportResult::Done,
     1,
     2,
     0,
     0,
     {},
     "",
     {{"OK2XYZ-JN79", T3, Sep28}, {"DL1ABC-JN49fr", T1, Sep28}}},
    {"TelemetryBadObjects",
     "page.json",
     BadJson,
     ImportResult::Done,
     1,
     0,
     0,
     4,
     {QStringLiteral("byte %1: a timestamp that is no ISO 8601 time with its zone (2026-12-13T14:06:10)")
          .arg(BadJson.indexOf(R"({"sat_id")", 2)),
      QStringLiteral("byte %1: a frame of an odd number of hex digits")
          .arg(BadJson.indexOf(R"({"sat_id":"XYZ","norad_cat_id":99999,"frame":"ABC")")),
      QStringLiteral("byte %1: an object without \"frame\", \"timestamp\" and \"observer\" as text")
          .arg(BadJson.indexOf(R"({"frame":"00")")),
      QStringLiteral("byte %1: no JSON object").arg(BadJson.size() - 3)},
     "",
     {{"DL1ABC-JN49fr", T1, Sep28}}},
    {"TelemetryCutOff",
     "page.json",
     "[" + JsonItem(Hex(A1), "2026-12-13T14:05:09Z", "DL1ABC-JN49fr") + ",\n" +
         JsonItem(Hex(A2), "2026-12", "X").left(40),
     ImportResult::CannotRead,
     1,
     0,
     0,
     0,
     {},
     "to its end: cut off at byte ",
     {{"DL1ABC-JN49fr", T1, Sep28}}},
    {"APictureNamedLikeALog",
     "picture.kss",
     QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + QByteArray(200, '\x11') + "\xC0\x01\x02\xC0",
     ImportResult::CannotRead,
     0,
     0,
     0,
     1,
     {},
     "it holds no KISS frame: it is not a log of received packets",
     {}},
    {"AnEmptyFile", "empty.kss", "", ImportResult::CannotRead, 0, 0, 0, 0, {}, "it holds no KISS frame", {}},
};

class NetworkFileCases : public ::testing::TestWithParam<FileCase> {};

// Each case gets its own temporary directory and a new archive, so counts and heard rows come from
// that case alone.
TEST_P(NetworkFileCases, StoreGoodFramesNameTheRest) {
    const FileCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.sqlite"));
    const QString file = WriteFile(dir.filePath(QLatin1String(c.file)), c.bytes);
    Archive archive;
    ASSERT_EQ(archive.open(path, Archive::CreateOrOpen), std::nullopt);
    // Only the file is given; the request's other fields keep their defaults.
    const ImportResult r = ImportLog(archive, {file});
    EXPECT_EQ(r.status, c.status) << r.error.toStdString();
    // An empty c.error is contained in every string, so this check passes whenever a case expects
    // no error.
    EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << r.error.toStdString();
    EXPECT_EQ((std::vector<qint64>{r.added, r.duplicates, r.stats.ignored, r.stats.dropped}),
              (std::vector<qint64>{c.added, c.duplicates, c.ignored, c.dropped}));
    EXPECT_EQ(r.problems, c.problems);
    archive.close();
    EXPECT_EQ(HeardRows(path), c.heard);
    // The network's frames are stored as a log holds them, with no reception time of the station.
    for (const Row& row : Rows(path)) {
        // The network's times go to the heard rows, never to the frame row's own reception time.
        EXPECT_EQ(row.receivedMs, std::nullopt);
        EXPECT_EQ(row.source, QStringLiteral("network:") + QFileInfo(file).absoluteFilePath());
        // Even in the cases carrying what WithFcs adds, the stored bytes must be those of A1 or A2
        // less their last byte.
        EXPECT_TRUE(row.bytes == A1.chopped(1) || row.bytes == A2.chopped(1))
            << row.bytes.toHex().toStdString();
    }
}

// Names each instance after its case, for example
// NetworkImport/NetworkFileCases.StoreGoodFramesNameTheRest/ExportCsv.
INSTANTIATE_TEST_SUITE_P(NetworkImport, NetworkFileCases, ::testing::ValuesIn(FileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame the station heard itself keeps its own reception time and its place in the share
// queue whatever the network's copies say; the network's frames never join the queue.
TEST(NetworkImport, LeavesTheStationsOwnFramesAsTheyWere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.sqlite"));
    // The stamp dates only the frame right after it: A1 gets Sep28Ms + 5, and A2 gets no reception
    // time, as the rows expected at the end show.
    const QString log =
        WriteFile(dir.filePath(QStringLiteral("pass.kss")), Stamp(Sep28Ms + 5) + Kiss(A1) + Kiss(A2));
    const QString csv = WriteFile(dir.filePath(QStringLiteral("export.csv")),
                                  "2026-12-13 14:05:09|" + Hex(A1) + "\n2026-12-13 14:06:10|" + Hex(A2) +
                                      "\n" + "2026-12-13 14:06:10|" + Hex(FullAt(Sep28 + 600)) + "\n");
    Archive archive;
    ASSERT_EQ(archive.open(path, Archive::CreateOrOpen), std::nullopt);
    ASSERT_EQ(ImportLog(archive, {log}).status, ImportResult::Done);
    ShareQueue queue(archive);
    ASSERT_EQ(queue.queueArchived(), 1); // A1, dated; A2 has no reception time
    ASSERT_TRUE(queue.record({{1, true, QString(), Sep28Ms + 9}}));

    // The export repeats A1 and A2 and adds one new frame. That gives 1 added and 2 duplicates,
    // and dated stays 0: the network's times do not date A2 although it had no time of its own.
    const ImportResult r = ImportLog(archive, {csv});
    EXPECT_EQ((std::vector<qint64>{r.added, r.duplicates, r.dated}), (std::vector<qint64>{1, 2, 0}));
    // Nothing new is queued. The network's frame does not join, and A2 is still undated.
    EXPECT_EQ(queue.queueArchived(), 0);
    EXPECT_EQ(queue.counts(), (ShareCounts{1, 0, 0}));
    archive.close();
    const QString own = QStringLiteral("log:") + QFileInfo(log).absoluteFilePath();
    EXPECT_EQ(Rows(path),
              (std::vector<Row>{RowOf(A1, Sep28Ms + 5, own), RowOf(A2, std::nullopt, own),
                                RowOf(FullAt(Sep28 + 600), std::nullopt,
                                      QStringLiteral("network:") + QFileInfo(csv).absoluteFilePath())}));
    // Three hearings with empty observer names, since the export CSV carries none. The station's
    // own log adds no heard rows.
    EXPECT_EQ(HeardRows(path),
              (std::vector<Heard>{{"", T1, Sep28}, {"", T2, Sep28 + 60}, {"", T2, Sep28 + 600}}));
}

// A JSON file too large to read in memory is refused before anything is read, naming the limit.
TEST(NetworkImport, RefusesAJsonFileBeyondTheLimit) {
    QTemporaryDir dir;
    const QString json = WriteFile(dir.filePath(QStringLiteral("huge.json")), "[");
    ASSERT_TRUE(QFile::resize(json, MaxJsonFileBytes + 1)); // sparse: no disk taken
    Archive archive;
    ASSERT_EQ(archive.open(dir.filePath(QStringLiteral("station.sqlite")), Archive::CreateOrOpen),
              std::nullopt);
    // The import is refused before reading. frameCount below shows that nothing of the file was
    // stored.
    const ImportResult r = ImportLog(archive, {json});
    EXPECT_EQ(r.status, ImportResult::CannotRead);
    // The file is one byte over the limit, yet both sizes print as 256 MB.
    EXPECT_TRUE(r.error.endsWith(QLatin1String("a telemetry JSON file of 256 MB is more than the 256 MB read "
                                               "at once; fetch the frames with --fetch-network "
                                               "instead")))
        << r.error.toStdString();
    EXPECT_EQ(archive.frameCount(), 0);
}

// corvane-decode --import takes the export as it takes a log, and names the lines it left out.
TEST(NetworkImport, TheCommandNamesTheLinesLeftOut) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.sqlite"));
    const QString csv =
        WriteFile(dir.filePath(QStringLiteral("export.csv")),
                  "2026-12-13 14:05:09|" + Hex(A1) + "\n2026-12-13 14:05:10 " + Hex(A2) + "\n");
    QProcess decode;
    // CORVANE_DECODE is a macro naming the program to run; the test talks to it only through
    // arguments, output and exit code.
    decode.start(QStringLiteral(CORVANE_DECODE),
                 {QStringLiteral("--archive"), path, QStringLiteral("--import"), csv});
    ASSERT_TRUE(decode.waitForFinished(30000));
    // A dropped line does not make the import fail: the exit code is still 0.
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardOutput()),
              QStringLiteral(
                  "%1: 1 telemetry frames added, 0 duplicates skipped, 0 other frames ignored, 1 dropped as "
                  "malformed; archive %2\n")
                  .arg(csv, path));
    // Each left-out line is named on standard error, prefixed with the file's path.
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardError()),
              QStringLiteral("%1: left out line 2: no '|' between time and frame\n").arg(csv));
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

using namespace corvane::testing;

// The last field of each line of a CSV (the lines end in ";\r\n").
QStringList LastFields(const QString& csv) {
    QFile file(csv);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList fields;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Skips the empty piece after the final newline.
        if (line.isEmpty()) continue;
        // The lines end in ";", so split gives an empty last part, and size() - 2 picks the last
        // real field. For example, "a;b;\r" is chopped to "a;b;", which splits into a, b and an
        // empty part, so index 1 gives b.
        const QList<QByteArray> parts = line.chopped(1).split(';'); // without the CR
        fields << QString::fromUtf8(parts.value(parts.size() - 2));
    }
    return fields;
}

// --export --observers adds a column of who of the network heard each frame, the earliest first;
// the default CSV stays as it is.
TEST(NetworkExport, AddsTheObserversOnlyWhenAsked) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.sqlite"));
    // The log holds A1 dated and A2 undated. These are the first two data rows of each CSV.
    const QString log =
        WriteFile(dir.filePath(QStringLiteral("pass.kss")), Stamp(Sep28Ms + 5) + Kiss(A1) + Kiss(A2));
    // A1 is heard twice, by OK2XYZ at 12:07:11 before DL1ABC at 14:05:09. One new frame is heard
    // by DL1ABC alone.
    const QString json =
        WriteFile(dir.filePath(QStringLiteral("telemetry.json")),
                  "[" + JsonItem(Hex(A1), "2026-12-13T14:05:09Z", "DL1ABC-JN49fr") + "," +
                      JsonItem(Hex(A1), "2026-12-13T12:07:11Z", "OK2XYZ-JN79") + "," +
                      JsonItem(Hex(FullAt(Sep28 + 600)), "2026-12-13T14:06:10Z", "DL1ABC-JN49fr") + "]");
    {
        Archive archive;
        ASSERT_EQ(archive.open(path, Archive::CreateOrOpen), std::nullopt);
        ASSERT_EQ(ImportLog(archive, {log}).status, ImportResult::Done);
        ASSERT_EQ(ImportLog(archive, {json}).status, ImportResult::Done);
    }
    const auto exportCsv = [&](const QString& csv, const QStringList& more) {
        QProcess decode;
        decode.start(QStringLiteral(CORVANE_DECODE),
                     QStringList{QStringLiteral("--archive"), path, QStringLiteral("--export"), csv} + more);
        EXPECT_TRUE(decode.waitForFinished(30000));
        EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    };
    const QString with = dir.filePath(QStringLiteral("with.csv")),
                  without = dir.filePath(QStringLiteral("without.csv"));
    exportCsv(with, {QStringLiteral("--observers")});
    exportCsv(without, {});
    // Header, then A1 with its earliest observer first, then A2 with no observer, then the
    // network's frame.
    EXPECT_EQ(LastFields(with),
              (QStringList{QStringLiteral("Observers"), QStringLiteral("OK2XYZ-JN79 DL1ABC-JN49fr"),
                           QString(), QStringLiteral("DL1ABC-JN49fr")}));
    const QStringList plain = LastFields(without);
    ASSERT_EQ(plain.size(), 4);
    EXPECT_NE(plain.front(), QStringLiteral("Observers"));
    // The two files differ in length by exactly the added header and fields with their semicolons,
    // one per line.
    EXPECT_EQ(QFileInfo(with).size() - QFileInfo(without).size(),
              qint64(QByteArray("Observers;OK2XYZ-JN79 DL1ABC-JN49fr;;DL1ABC-JN49fr;").size()))
        << "the same CSV, one field more a line";
}

} // namespace
} // namespace corvane
