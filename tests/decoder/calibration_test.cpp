/*
 * Tests for reading the calibration table, turning its errors into messages, evaluating the
 * calibration polynomial, and loading the table into the window. The parameterised suites build
 * each file's bytes with CaseText and pass them to ParseCalibration. They then check either one
 * channel's CalibRecord or the error number and description that come back. ReadCalibrationFile is
 * tested against real temporary folders and symbolic links. LoadCalibration is tested through a
 * FakeWindowOps that records relabels and messages, with a Module1 holding the table.
 * ParseCalibration returns an empty optional on success, and any rows it stored before a failure
 * remain in the table.
 */
#include "calibration.h"
#include "fake_window_ops.h"
#include "module1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace corvane {
namespace {

// A well-formed row of 13 fields that several cases build on. Counting fields from 0 as the error
// messages do, field 1 is channel 5, field 4 is A1 = 0.01, field 9 is the unit, fields 10 and 11
// are the limits 3.3 and 4.2, and field 12 is the description.
const char Battery[] = "X;5;Battery;0;0.01;0;0;0;0;V;3.3;4.2;Battery voltage";

// A case's file: head, then count copies of fill, then tail. The long runs are made when the
// test runs: made with the cases, megabytes of them would be made in every process of the test
// binary (ctest starts one a test), which under ThreadSanitizer costs seconds each.
struct CaseText {
    // Implicit, so a case can give a plain literal and leave count at 0, which adds no fill bytes.
    CaseText(const char* text) : head(text) {}
    // Also implicit, for cases that join QByteArrays into their text.
    CaseText(QByteArray text) : head(std::move(text)) {}
    // The run form. For example, {"", 17 << 20, 'a'} gives 17 MiB of 'a' with an empty head and
    // tail.
    CaseText(QByteArray h, int n, char f, QByteArray t = {})
        : head(std::move(h)), count(n), fill(f), tail(std::move(t)) {}
    // Built afresh on each call, so the long runs exist only while the test that uses them runs.
    QByteArray bytes() const { return head + QByteArray(count, fill) + tail; }

    QByteArray head;
    int count = 0;
    char fill = 0;
    QByteArray tail;
};

struct LoadCase {
    const char* name;
    CaseText text;
    int channel;      // a channel to look at afterwards
    const char* unit; // its unit
    double a1;        // and its A1
    // Expected LowLimit and HighLimit of that channel.
    double low, high;
};

class CalibrationLoads : public ::testing::TestWithParam<LoadCase> {};

// Every case parses into a fresh table. The record's Channel field is checked too, so the parser
// stores the row's channel number in the record as well as using it as the index.
TEST_P(CalibrationLoads, StoresTheRow) {
    const LoadCase& c = GetParam();
    CalibTable table;
    ASSERT_FALSE(ParseCalibration(c.text.bytes(), table).has_value());
    // The case's channel must lie in 0 to 129, the range ParseCalibration accepts, or this index
    // leaves the table.
    const CalibRecord& r = table[std::size_t(c.channel)];
    EXPECT_EQ(r.Unit, QString::fromUtf8(c.unit));
    EXPECT_DOUBLE_EQ(r.A1, c.a1);
    EXPECT_DOUBLE_EQ(r.LowLimit, c.low);
    EXPECT_DOUBLE_EQ(r.HighLimit, c.high);
    EXPECT_EQ(r.Channel, c.channel);
}

// "ChannelRoundsHalfToEven" reads 4.5 as channel 4. Literals are split before a letter, as in
// "\xb0" "C", because C is a hex digit: written as one literal, the escape \xb0C would take it in.
// In "CrLfAcrossBlocks", the 24 bytes of fields plus 65511 'd's put the CR at offset 65535, the
// last byte of a 65536-byte block. The QByteArray(..., 12) length keeps the three NUL bytes that a
// plain literal would cut off.
INSTANTIATE_TEST_SUITE_P(
    Rows, CalibrationLoads,
    ::testing::Values(
        LoadCase{"Semicolons", Battery, 5, "V", 0.01, 3.3, 4.2},
        LoadCase{"Commas", "X,5,Battery,0,0.01,0,0,0,0,V,3.3,4.2,Battery voltage", 5, "V", 0.01, 3.3, 4.2},
        LoadCase{"Mixed", "X;5,Battery;0,0.01;0,0;0,0;V,3.3;4.2,Battery voltage", 5, "V", 0.01, 3.3, 4.2},
        LoadCase{"BlanksAroundNumbers", "X; 7 ;Temp; 1 ; 2.5e-1 ;0;0;0;0;C; -40 ; 85 ;d", 7, "C", 0.25, -40,
                 85},
        LoadCase{"Exponents", "X;9;T;0;1.25E-4;0;0;0;0;mA;-1e3;+2E+3;d", 9, "mA", 1.25e-4, -1000, 2000},
        LoadCase{"ChannelRoundsHalfToEven", "X;4.5;T;0;3;0;0;0;0;U;0;1;d", 4, "U", 3, 0, 1},
        LoadCase{"FieldsAfterTwelveIgnored", "X;0;T;0;2;0;0;0;0;U;0;1;d;extra;more", 0, "U", 2, 0, 1},
        LoadCase{"LastChannel", "X;129;T;0;2;0;0;0;0;U;0;1;d", 129, "U", 2, 0, 1},
        LoadCase{"LaterRowOverwrites", "X;5;A;0;1;0;0;0;0;U;0;1;d\r\nX;5;B;0;2;0;0;0;0;W;0;1;d", 5, "W", 2, 0,
                 1},
        LoadCase{"LoneLfLineEnds", "X;1;A;0;1;0;0;0;0;U;0;1;d\nX;2;B;0;2;0;0;0;0;W;0;9;d\n", 2, "W", 2, 0, 9},
        LoadCase{"LoneCrLineEnds", "X;1;A;0;1;0;0;0;0;U;0;1;d\rX;2;B;0;2;0;0;0;0;W;0;9;d\r", 2, "W", 2, 0, 9},
        LoadCase{"Utf8Unit",
                 "X;3;T;0;1;0;0;0;0;\xc2\xb0"
                 "C;0;1;d",
                 3,
                 "\xc2\xb0"
                 "C",
                 1, 0, 1},
        LoadCase{"HugeDescription", {"X;5;B;0;1;0;0;0;0;V;0;1;", 10 << 20, 'd'}, 5, "V", 1, 0, 1},
        LoadCase{"NulAfterNotesIsFreeText", QByteArray(Battery) + QByteArray("\r\nNOTES\r\n\0\0\0", 12), 5,
                 "V", 0.01, 3.3, 4.2},
        // The CR of a CR LF ends the first block read, its LF begins the second: one line end.
        LoadCase{"CrLfAcrossBlocks",
                 "X;1;A;0;1;0;0;0;0;U;0;1;" + QByteArray(65536 - 25, 'd') + "\r\nX;2;B;0;2;0;0;0;0;W;0;9;d",
                 2, "W", 2, 0, 9},
        LoadCase{"NotesEndsTheTable",
                 "X;5;Battery;0;0.01;0;0;0;0;V;3.3;4.2;d\r\nNOTES\r\nfree text; not a row\r\n\r\n", 5, "V",
                 0.01, 3.3, 4.2}),
    [](const auto& info) { return std::string(info.param.name); });

// Numeric fields may carry blanks (see "BlanksAroundNumbers"), but the text fields are stored as
// they stand, blanks included. The optional result is tested directly as a bool here.
TEST(Calibration, RowFieldsKeptAsText) {
    CalibTable table;
    ASSERT_FALSE(ParseCalibration(" T ;5; Battery ;0;0.01;0;0;0;0; V ;3.3;4.2; Battery voltage ", table));
    const CalibRecord& r = table[5];
    EXPECT_EQ(r.Tag, " T ");
    EXPECT_EQ(r.Name, " Battery ");
    EXPECT_EQ(r.Unit, " V ");
    EXPECT_EQ(r.Description, " Battery voltage ");
}

// A NOTES line ends the table even as the first line, so the row after it is never read. The table
// is not cleared before parsing, so row 5 keeps the name set beforehand.
TEST(Calibration, NotesFirstLoadsNothingAndKeepsEarlierRows) {
    CalibTable table;
    table[5].Name = "Earlier";
    ASSERT_FALSE(ParseCalibration("NOTES\r\nX;5;Battery;0;0.01;0;0;0;0;V;3.3;4.2;d\r\n", table));
    EXPECT_EQ(table[5].Name, "Earlier");
}

// Only the exact upper-case NOTES ends the table. "Notes are here" is parsed as a row of one field
// and fails for lack of fields.
TEST(Calibration, NotesIsCaseSensitive) {
    CalibTable table;
    const auto error = ParseCalibration("Notes are here\r\n", table);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number, CalibError::TooFewFields);
}

// description is the whole expected text, with its "line N:" prefix where there is one.
struct FailureCase {
    const char* name;
    CaseText text;
    int number;
    const char* description;
};

class CalibrationFailures : public ::testing::TestWithParam<FailureCase> {};

// Only the error is checked here. Which rows a failing parse keeps is tested in
// RowsBeforeAFailureStay.
TEST_P(CalibrationFailures, ReportsNumberAndLine) {
    const FailureCase& c = GetParam();
    CalibTable table;
    const auto error = ParseCalibration(c.text.bytes(), table);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, c.number);
    EXPECT_EQ(error->description, QString::fromUtf8(c.description));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CalibrationFailures,
    ::testing::Values(
        FailureCase{"EmptyFile", "", CalibError::EmptyFile, "the file is empty"},
        FailureCase{"EmptyLine", QByteArray(Battery) + "\r\n\r\n" + Battery, CalibError::EmptyLine,
                    "line 2: empty line"},
        FailureCase{"OnlyALineEnd", "\r\n", CalibError::EmptyLine, "line 1: empty line"},
        FailureCase{"TooFewFields", "X;5;Battery;0;0.01;0;0;0;0;V;3.3;4.2", CalibError::TooFewFields,
                    "line 1: 12 fields, 13 needed"},
        FailureCase{"NotANumber", QByteArray(Battery) + "\r\nX;6;B;0;x1;0;0;0;0;V;3.3;4.2;d",
                    CalibError::NotANumber, "line 2: field 4 is not a number"},
        FailureCase{"EmptyNumber", "X;6;B;0;1;0;0;0;0;V;;4.2;d", CalibError::NotANumber,
                    "line 1: field 10 is not a number"},
        FailureCase{"UnitAfterNumber", "X;6;B;0;1;0;0;0;0;V;3.3;4.2;d\r\nX;6;B;0;1;0;0;0;0;V;3.3;4.2V;d",
                    CalibError::NotANumber, "line 2: field 11 is not a number"},
        FailureCase{"ChannelNotANumber", "X;five;B;0;1;0;0;0;0;V;0;1;d", CalibError::NotANumber,
                    "line 1: field 1 is not a number"},
        FailureCase{"Channel130", "X;130;B;0;1;0;0;0;0;V;0;1;d", CalibError::ChannelOutOfRange,
                    "line 1: channel 130 is outside 0 to 129"},
        FailureCase{"ChannelMinus1", "X;-1;B;0;1;0;0;0;0;V;0;1;d", CalibError::ChannelOutOfRange,
                    "line 1: channel -1 is outside 0 to 129"},
        // Numbers beyond a double are numbers all the same: out of range, not "not a number".
        FailureCase{"InfiniteCoefficient", "X;1;B;0;1e999;0;0;0;0;V;0;1;d", CalibError::OutOfRange,
                    "line 1: field 4 is out of range (numbers go from about 1e-308 to 1e308)"},
        FailureCase{"CoefficientAboveADouble", "X;1;B;0;1e400;0;0;0;0;V;0;1;d", CalibError::OutOfRange,
                    "line 1: field 4 is out of range (numbers go from about 1e-308 to 1e308)"},
        FailureCase{"CoefficientBelowADouble", "X;1;B;0;1;1e-400;0;0;0;V;0;1;d", CalibError::OutOfRange,
                    "line 1: field 5 is out of range (numbers go from about 1e-308 to 1e308)"},
        FailureCase{"NegativeLimitBeyondADouble", "X;1;B;0;1;0;0;0;0;V;-1e400;1;d", CalibError::OutOfRange,
                    "line 1: field 10 is out of range (numbers go from about 1e-308 to 1e308)"},
        FailureCase{"InfinityIsNoNumber", "X;1;B;0;inf;0;0;0;0;V;0;1;d", CalibError::NotANumber,
                    "line 1: field 4 is not a number"},
        FailureCase{"ExponentWithoutDigits", "X;1;B;0;1e;0;0;0;0;V;0;1;d", CalibError::NotANumber,
                    "line 1: field 4 is not a number"},
        FailureCase{"LfOnlyAfterFirstRow", QByteArray(Battery) + "\nX;6;B", CalibError::TooFewFields,
                    "line 2: 3 fields, 13 needed"},
        FailureCase{"HugeLineWithoutSeparators",
                    {"", 10 << 20, 'a'},
                    CalibError::TooFewFields,
                    "line 1: 1 fields, 13 needed"},
        FailureCase{"NulByteInARow",
                    QByteArray(Battery) + "\r\n" + QByteArray("X;6;B\0x;0;1;0;0;0;0;V;0;1;d\r\n", 29),
                    CalibError::NulByte, "line 2: contains a NUL byte"},
        FailureCase{
            "ZerosWithoutLineEnd", {"", 1 << 20, '\0'}, CalibError::NulByte, "line 1: contains a NUL byte"},
        FailureCase{"ZerosAfterARow",
                    {QByteArray(Battery) + "\r\n", 1 << 20, '\0'},
                    CalibError::NulByte,
                    "line 2: contains a NUL byte"},
        FailureCase{"LineLongerThanAnyRow",
                    {"", 17 << 20, 'a'},
                    CalibError::LineTooLong,
                    "line 1: longer than 16 MB, which no row is"},
        FailureCase{"LongLineAfterTwoRows",
                    {QByteArray(Battery) + "\n" + Battery + "\r", 17 << 20, ';'},
                    CalibError::LineTooLong,
                    "line 3: longer than 16 MB, which no row is"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files from older Windows stations: a line that is no valid UTF-8 is read as Latin-1.
TEST(Calibration, InvalidUtf8IsReadAsLatin1) {
    CalibTable table;
    // Bytes 0xe4, 0xb5 and 0xff make the line invalid UTF-8, so each becomes the code point of the
    // same value. "\xb5" and "A" are separate literals so that A is not read as part of the hex
    // escape.
    ASSERT_FALSE(ParseCalibration("X;5;B\xe4r;0;1;0;0;0;0;\xb5"
                                  "A;0;1;d\xff\r\n",
                                  table));
    EXPECT_EQ(table[5].Name, QStringLiteral("B\u00e4r"));
    EXPECT_EQ(table[5].Unit, QStringLiteral("\u00b5A"));
    EXPECT_EQ(table[5].Description, QStringLiteral("d\u00ff"));
}

// The second row fails because channel 130 is out of range. Parsing stops there: row 1 stays
// stored and row 3, for channel 6, is never read.
TEST(Calibration, RowsBeforeAFailureStay) {
    CalibTable table;
    ASSERT_TRUE(ParseCalibration(
        QByteArray(Battery) + "\r\nX;130;B;0;1;0;0;0;0;V;0;1;d\r\nX;6;C;0;1;0;0;0;0;V;0;1;d", table));
    EXPECT_EQ(table[5].Name, "Battery");
    EXPECT_TRUE(table[6].Name.isEmpty());
}

TEST(Calibration, PolynomialAddsTermsFromTheLeft) {
    CalibRecord r;
    r.A0 = 1;
    r.A1 = 2;
    r.A2 = 3;
    r.A3 = 4;
    r.A4 = 5;
    r.A5 = 6;
    // With x = 2 the terms are A0 + A1·2 + A2·4 + A3·8 + A4·16 + A5·32 = 1 + 4 + 12 + 32 + 80 +
    // 192 = 321.
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(r.coefficients(), 2), 1 + 4 + 12 + 32 + 80 + 192);
    // Each power of a 16-bit reading is the nearest double to the exact power.
    for (int power = 4; power <= 5; ++power) {
        CalibRecord record;
        (power == 4 ? record.A4 : record.A5) = 1;
        for (unsigned raw : {4095u, 65521u, 65535u}) {
            // unsigned __int128, a GCC and Clang extension, holds 65535^5 (about 1.2e24), which is
            // beyond 64 bits. The single conversion to double rounds it once, so any error
            // EvaluatePolynomial adds along the way fails the comparison.
            unsigned __int128 exact = 1;
            for (int i = 0; i < power; ++i)
                exact *= raw;
            EXPECT_EQ(EvaluatePolynomial(record.coefficients(), raw), double(exact))
                << "raw " << raw << " power " << power;
        }
    }
}

// missing is the path that could not be read; hint is the expected text, empty when no restore
// command applies.
struct HintCase {
    const char* name;
    const char* missing;
    const char* hint;
};

class RestoreHint : public ::testing::TestWithParam<HintCase> {};

// The installed table, when it is what is missing, comes back with a command; no other file does.
TEST_P(RestoreHint, SaysHowToGetTheInstalledTableBack) {
    EXPECT_EQ(CalibrationRestoreHint(QLatin1String(GetParam().missing)).toStdString(), GetParam().hint);
}

// In these cases only a table under an etc folder gets a hint. The system etc gets the package
// reinstall command, and any other prefix gets a cmake install command with the part of the path
// before etc as the prefix. A table beside the program, or one of the user's own, gets an empty
// hint.
INSTANTIATE_TEST_SUITE_P(
    Files, RestoreHint,
    ::testing::Values(HintCase{"Package", "/etc/corvane-telemetry/CorvaneCoef.csv",
                               "restore it from the package: sudo apt-get install --reinstall -o "
                               "Dpkg::Options::=--force-confmiss corvane-telemetry"},
                      HintCase{
                          "OtherPrefix", "/home/op/.local/etc/corvane-telemetry/CorvaneCoef.csv",
                          "restore it by installing again: cmake --install BUILD --prefix /home/op/.local"},
                      HintCase{"OwnTable", "/home/op/mycal.csv", ""},
                      HintCase{"BesideTheProgram", "/usr/lib/corvane-telemetry/CorvaneCoef.csv", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each capital P in message is replaced by the temporary prefix's path, so the expected texts must
// contain no other capital P.
struct LinkCase {
    const char* name;
    const char* folder;  // the program's folder under the prefix
    bool link;           // the link beside the program is there (leading to the table)
    bool table;          // the table in PREFIX/etc/corvane-telemetry is there
    const char* message; // P the prefix
};

class BrokenCalibrationLink : public ::testing::TestWithParam<LinkCase> {};

// An installed program reads the table through a link in its own folder: when that link was
// deleted, the message says that it is broken, where it points and how to make it again.
TEST_P(BrokenCalibrationLink, SaysWhereItPointsAndHowToRestoreIt) {
    // The temporary folder acts as the install prefix, holding the program folder under lib and
    // the table under etc.
    QTemporaryDir prefix;
    const LinkCase& c = GetParam();
    const QString folder = prefix.filePath(QLatin1String(c.folder));
    const QString table = prefix.filePath(QStringLiteral("etc/corvane-telemetry/CorvaneCoef.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(table).absolutePath()));
    // The table is created empty. Every case expects the read to fail before any content would be
    // parsed.
    if (c.table) {
        QFile file(table);
        // Opening for writing creates the file, and it is closed when file goes out of scope.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    if (c.link) {
        // On Unix QFile::link makes a symbolic link whose target is the table and whose name sits
        // in the program folder.
        ASSERT_TRUE(QFile::link(table, folder + QStringLiteral("/CorvaneCoef.csv")));
    }
    CalibTable read;
    // The file is read through the name in the program folder, the way an installed program reads
    // it.
    const auto error = ReadCalibrationFile(folder + QStringLiteral("/CorvaneCoef.csv"), read);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->description.toStdString(),
              QString::fromUtf8(c.message).replace(QLatin1Char('P'), prefix.path()).toStdString());
}

// With the link missing, the message gives the ln -s command. If the table is gone as well, it
// adds the install hint in parentheses. A link to a missing table is reported with its target and
// the install hint. An architecture folder between lib and the program folder is recognised the
// same way.
INSTANTIATE_TEST_SUITE_P(
    Installs, BrokenCalibrationLink,
    ::testing::Values(
        LinkCase{
            "LinkDeleted", "lib/corvane-telemetry", false, true,
            "cannot open P/lib/corvane-telemetry/CorvaneCoef.csv: No such file or directory; the link to "
            "the calibration table is broken: P/lib/corvane-telemetry/CorvaneCoef.csv should point to "
            "P/etc/corvane-telemetry/CorvaneCoef.csv; make it again: ln -s "
            "P/etc/corvane-telemetry/CorvaneCoef.csv P/lib/corvane-telemetry/CorvaneCoef.csv"},
        LinkCase{"LinkDeletedInAnArchitecturesFolder", "lib/x86_64-linux-gnu/corvane-telemetry", false, true,
                 "cannot open P/lib/x86_64-linux-gnu/corvane-telemetry/CorvaneCoef.csv: No such file or "
                 "directory; the link to the calibration table is broken: "
                 "P/lib/x86_64-linux-gnu/corvane-telemetry/CorvaneCoef.csv should point to "
                 "P/etc/corvane-telemetry/CorvaneCoef.csv; make it again: ln -s "
                 "P/etc/corvane-telemetry/CorvaneCoef.csv "
                 "P/lib/x86_64-linux-gnu/corvane-telemetry/CorvaneCoef.csv"},
        LinkCase{
            "LinkAndTableDeleted", "lib/corvane-telemetry", false, false,
            "cannot open P/lib/corvane-telemetry/CorvaneCoef.csv: No such file or directory; the link to "
            "the calibration table is broken: P/lib/corvane-telemetry/CorvaneCoef.csv should point to "
            "P/etc/corvane-telemetry/CorvaneCoef.csv; make it again: ln -s "
            "P/etc/corvane-telemetry/CorvaneCoef.csv P/lib/corvane-telemetry/CorvaneCoef.csv "
            "(P/etc/corvane-telemetry/CorvaneCoef.csv is missing too: first restore it by installing "
            "again: cmake --install BUILD --prefix P)"},
        LinkCase{
            "TableDeleted", "lib/corvane-telemetry", true, false,
            "cannot open P/lib/corvane-telemetry/CorvaneCoef.csv: it is a link to "
            "P/etc/corvane-telemetry/CorvaneCoef.csv: No such file or directory; restore it by installing "
            "again: cmake --install BUILD --prefix P"}),
    [](const auto& info) { return std::string(info.param.name); });

// A program folder under /usr/lib maps to /etc, not /usr/etc, and any other prefix maps to its own
// etc. A build folder gives nullopt, and so does a path with two extra levels under lib, while one
// extra level is accepted in BrokenCalibrationLink.
TEST(InstalledCalibration, IsInEtcOfThePrefixOrInEtcForUsr) {
    EXPECT_EQ(InstalledCalibrationFor(QStringLiteral("/usr/lib/corvane-telemetry/CorvaneCoef.csv")),
              QStringLiteral("/etc/corvane-telemetry/CorvaneCoef.csv"));
    EXPECT_EQ(
        InstalledCalibrationFor(QStringLiteral("/home/op/.local/lib/corvane-telemetry/CorvaneCoef.csv")),
        QStringLiteral("/home/op/.local/etc/corvane-telemetry/CorvaneCoef.csv"));
    EXPECT_EQ(InstalledCalibrationFor(QStringLiteral("/home/op/corvane/build/bin/CorvaneCoef.csv")),
              std::nullopt);
    EXPECT_EQ(InstalledCalibrationFor(QStringLiteral("/usr/lib/a/b/corvane-telemetry/CorvaneCoef.csv")),
              std::nullopt);
}

// LoadCalibration through the window's operations.
class LoadCalibrationTest : public ::testing::Test {
protected:
    // Without a valid temporary folder, every later read and write in the test would mean nothing.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // LoadCalibration reads CorvaneCoef.csv from the temporary folder into m and reports through
    // ops. It returns true on success.
    bool load() { return LoadCalibration(m, ops, CalibrationPath(dir.path())); }
    // Opening with WriteOnly truncates, so a second call replaces the file. On failure the ASSERT
    // returns only from this helper, not from the test.
    void writeFile(const QByteArray& bytes) {
        QFile f(dir.filePath("CorvaneCoef.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
    testing::FakeWindowOps ops;
    Module1 m;
};

// One success gives exactly one relabel, takes names from the loaded table and shows no message.
TEST_F(LoadCalibrationTest, SuccessRelabelsTheRows) {
    writeFile(QByteArray(Battery) + "\r\n");
    EXPECT_TRUE(load());
    EXPECT_EQ(ops.relabels, 1);
    EXPECT_EQ(ops.names[5], "Battery");
    EXPECT_TRUE(ops.messages.empty());
}

// On failure no relabel happens, and one "Open Error" message joins a fixed lead-in, "Error # "
// with the error number, and the description, separated by CR LF. Row 5 from the good first line
// still reaches m.Calib.
TEST_F(LoadCalibrationTest, FailureShowsTheOpenErrorAndDoesNotRelabel) {
    writeFile(QByteArray(Battery) + "\r\nX;-1;B;0;1;0;0;0;0;V;0;1;d\r\n");
    EXPECT_FALSE(load());
    EXPECT_EQ(ops.relabels, 0);
    ASSERT_EQ(ops.messages.size(), 1u);
    EXPECT_EQ(ops.messages[0].title, "Open Error");
    EXPECT_EQ(ops.messages[0].text, "The following error with CORVANECOEF.CSV occured: \r\nError # 6\r\n"
                                    "line 2: channel -1 is outside 0 to 129");
    EXPECT_EQ(m.Calib[5].Name, "Battery");
}

// The first load fails because there is no file at all; the second because a folder now has the
// table's name. Each failure adds its own message.
TEST_F(LoadCalibrationTest, MissingFileAndFolderFailWithTheirReason) {
    EXPECT_FALSE(load());
    ASSERT_TRUE(QDir(dir.path()).mkdir("CorvaneCoef.csv"));
    EXPECT_FALSE(load());
    ASSERT_EQ(ops.messages.size(), 2u);
    EXPECT_TRUE(ops.messages[0].text.contains("Error # 1\r\ncannot open " + dir.filePath("CorvaneCoef.csv")));
    EXPECT_TRUE(ops.messages[1].text.endsWith("it is a folder"));
}

// A failed load does not stop the next one. Only the successful load relabels, so the count is 1.
TEST_F(LoadCalibrationTest, SecondLoadAfterAFailureReadsAfresh) {
    writeFile("X;130;B;0;1;0;0;0;0;V;0;1;d\r\n");
    EXPECT_FALSE(load());
    writeFile(QByteArray(Battery) + "\r\n");
    EXPECT_TRUE(load());
    EXPECT_EQ(ops.relabels, 1);
}

// The second file has only channel 2, so channel 1 keeps "One": a load overwrites the rows it
// reads and leaves the others.
TEST_F(LoadCalibrationTest, ChannelsWithoutARowKeepWhatTheyHeld) {
    writeFile("X;1;One;0;1;0;0;0;0;V;0;1;d\r\nX;2;Two;0;1;0;0;0;0;V;0;1;d\r\n");
    ASSERT_TRUE(load());
    writeFile("X;2;Second;0;1;0;0;0;0;V;0;1;d\r\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(m.Calib[1].Name, "One");
    EXPECT_EQ(m.Calib[2].Name, "Second");
}

} // namespace
} // namespace corvane
