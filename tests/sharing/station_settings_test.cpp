// The station's settings: every check as the dialog and the command line use it, and the values
// remembered between runs.

#include "station_settings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct PositionCase {
    const char* name;
    const char* text;
    std::optional<StationPosition> expected;
    const char* why; // when refused
};

class PositionTest : public ::testing::TestWithParam<PositionCase> {};

// The has_value check streams the refusal text, so an unexpected refusal shows its reason. On a
// refusal, the test compares the message and returns before it reads expected, which is then
// empty. Locator centres such as 49.7291667 are rounded decimals, so the coordinates are compared
// within 1e-6 degrees.
TEST_P(PositionTest, ReadsDegreesOrALocator) {
    const PositionCase& c = GetParam();
    QString why;
    const auto position = CheckPosition(QString::fromUtf8(c.text), &why);
    ASSERT_EQ(position.has_value(), c.expected.has_value()) << why.toStdString();
    if (!position) {
        EXPECT_EQ(why.toStdString(), c.why);
        return;
    }
    EXPECT_NEAR(position->latitude, c.expected->latitude, 1e-6);
    EXPECT_NEAR(position->longitude, c.expected->longitude, 1e-6);
}

// One message covers every text that splits into two parts but is not plain decimal degrees with a
// point: decimal commas, an exponent and nan all get it.
const char* const DegreesWanted =
    "Give latitude,longitude in decimal degrees with a point (49.73145,8.95564; south and "
    "west negative).";
// A single number and a malformed locator (field letter past R, subsquare past X, odd length) get
// this message rather than the degrees one.
const char* const NoLocator =
    "Not a locator (JN49 or JN49fr) nor latitude,longitude in degrees (49.73145,8.95564).";

// The expected locator positions are the centres of the named square. For JN49: J (9) gives
// longitude 9*20-180 = 0, N (13) gives latitude 13*10-90 = 40, and the digits add 4*2 and 9 to
// give 8 and 49. The half square adds 1 and 0.5, giving 9.0 and 49.5. For the subsquare fr, f (5)
// adds 5*5/60 and r (17) adds 17*2.5/60, and the centre adds half a subsquare again. TheEdges
// shows that -90 and 180 are still accepted.
INSTANTIATE_TEST_SUITE_P(
    Positions, PositionTest,
    ::testing::Values(
        PositionCase{"Degrees", "49.73145,8.95564", StationPosition{49.73145, 8.95564}, ""},
        PositionCase{"SouthWestWithSpaces", " -33.5 , -70.25 ", StationPosition{-33.5, -70.25}, ""},
        PositionCase{"TheEdges", "-90,180", StationPosition{-90, 180}, ""},
        PositionCase{"Locator4", "JN49", StationPosition{49.5, 9.0}, ""},
        PositionCase{"Locator6", "JN49fr", StationPosition{49.7291667, 8.4583333}, ""},
        PositionCase{"Locator6AnyCase", "jn49FR", StationPosition{49.7291667, 8.4583333}, ""},
        PositionCase{"Locator8", "JN49fr35", StationPosition{49.73125, 8.4458333}, ""},
        PositionCase{"LocatorSouthWestCorner", "AA00", StationPosition{-89.5, -179.0}, ""},
        PositionCase{"LocatorNorthEastCorner", "RR99xx", StationPosition{89.9791667, 179.9583333}, ""},
        PositionCase{"LatitudePastThePole", "90.1,0", std::nullopt, "A latitude is -90 to 90 degrees."},
        PositionCase{"LongitudePastTheDateLine", "0,-180.5", std::nullopt,
                     "A longitude is -180 to 180 degrees."},
        PositionCase{"DecimalCommas", "49,73145,8,95564", std::nullopt, DegreesWanted},
        PositionCase{"Exponent", "4.9e1,8", std::nullopt, DegreesWanted},
        PositionCase{"NotANumber", "nan,8", std::nullopt, DegreesWanted},
        PositionCase{"OneNumber", "49.7", std::nullopt, NoLocator},
        PositionCase{"FieldPastR", "SN49", std::nullopt, NoLocator},
        PositionCase{"SubsquarePastX", "JN49zz", std::nullopt, NoLocator},
        PositionCase{"OddLength", "JN49f", std::nullopt, NoLocator},
        PositionCase{
            "Empty", "  ", std::nullopt,
            "Give the station's position: latitude,longitude in degrees (49.73145,8.95564) or a locator "
            "(JN49fr)."}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty why means the URL is accepted. The test checks that the message and the presence of a
// result agree.
struct UrlCase {
    const char* name;
    const char* text;
    const char* why; // empty: taken
};

class ServerUrlTest : public ::testing::TestWithParam<UrlCase> {};

// Only the form is checked: none of these names is looked up (the test runs without a network).
TEST_P(ServerUrlTest, TakesHttpHttpsAndFileWithAValidHost) {
    const UrlCase& c = GetParam();
    QString why;
    const auto url = CheckServerUrl(QString::fromUtf8(c.text), &why);
    EXPECT_EQ(why.toStdString(), c.why);
    EXPECT_EQ(url.has_value(), std::string(c.why).empty());
}

// The refusals differ in wording. An underscore or an address octet past 255 names the host. An
// empty label, a leading hyphen, an over-long label, a space or empty text get the general
// message. A file URL is accepted only with no host and a file name, not a folder.
INSTANTIATE_TEST_SUITE_P(
    Urls, ServerUrlTest,
    ::testing::Values(
        UrlCase{"TheDefault", "https://db.satnogs.org/api/telemetry/", ""},
        UrlCase{"Loopback", "http://127.0.0.1:8080/api/telemetry/", ""},
        UrlCase{"LoopbackV6", "http://[::1]:8080/api/telemetry/", ""},
        UrlCase{"CapitalsAndTrailingDot", "HTTPS://Telemetry.Example.ORG./t/", ""},
        UrlCase{"DryRun", "file:///tmp/share/out.txt", ""},
        UrlCase{"OtherScheme", "ftp://example.org/t", "Only http, https and file URLs are used (not ftp)."},
        UrlCase{"Script", "javascript:alert(1)", "Only http, https and file URLs are used (not javascript)."},
        UrlCase{"NoScheme", "db.satnogs.org/api/telemetry/",
                "Give the URL whole: https://host/path/ or file:///path/out.txt."},
        UrlCase{"NoHost", "https:///api/telemetry/", "The URL names no server."},
        UrlCase{"Underscore", "https://bad_host.example.org/t",
                "bad_host.example.org is neither a host name nor an address."},
        UrlCase{"EmptyLabel", "https://a..example.org/t",
                "Not a URL: give https://host/path/ or file:///path/out.txt."},
        UrlCase{"HyphenFirst", "https://-a.example.org/t",
                "Not a URL: give https://host/path/ or file:///path/out.txt."},
        UrlCase{"LabelTooLong",
                "https://a234567890123456789012345678901234567890123456789012345678901234.org/t",
                "Not a URL: give https://host/path/ or file:///path/out.txt."},
        UrlCase{"AddressPast255", "http://999.1.1.1/t", "999.1.1.1 is neither a host name nor an address."},
        UrlCase{"Space", "https://exa mple.org/t",
                "Not a URL: give https://host/path/ or file:///path/out.txt."},
        UrlCase{"Empty", "", "Not a URL: give https://host/path/ or file:///path/out.txt."},
        UrlCase{"FileOnAnotherHost", "file://server/share/out.txt",
                "A dry run names a file on this machine: file:///path/out.txt."},
        UrlCase{"PortZero", "http://127.0.0.1:0/api/telemetry/", "Port 0 is no server's port."},
        UrlCase{"PortZeroOfAName", "https://db.example.org:0/t", "Port 0 is no server's port."},
        UrlCase{"FileFolder", "file:///tmp/share/",
                "A dry run names a file on this machine: file:///path/out.txt."}),
    [](const auto& info) { return std::string(info.param.name); });

// This case type is shared by the call sign and NORAD ID tests. An empty value means the text is
// refused.
struct TextCase {
    const char* name;
    const char* text;
    const char* value; // empty: refused
    const char* why;
};

class CallSignTest : public ::testing::TestWithParam<TextCase> {};

// value_or turns a refusal into an empty string, so it compares with an empty value. The why must
// stay empty when the text is taken.
TEST_P(CallSignTest, TakesAmateurCallSigns) {
    const TextCase& c = GetParam();
    QString why;
    const auto call = CheckCallSign(QString::fromUtf8(c.text), &why);
    EXPECT_EQ(call.value_or(QString()).toStdString(), c.value);
    EXPECT_EQ(why.toStdString(), c.why);
}

INSTANTIATE_TEST_SUITE_P(
    CallSigns, CallSignTest,
    ::testing::Values(TextCase{"UpperCased", " dl1abc ", "DL1ABC", ""},
                      TextCase{"Portable", "DL1ABC/P", "DL1ABC/P", ""}, TextCase{"Short", "W1AW", "W1AW", ""},
                      TextCase{"TooShort", "W1", "", "A call sign is 3 to 20 letters, digits, '/' and '-'."},
                      TextCase{"Space", "DL1 ABC", "",
                               "A call sign is 3 to 20 letters, digits, '/' and '-'."},
                      TextCase{"NoDigit", "ABCDEF", "", "A call sign has letters and a digit (DL1ABC)."},
                      TextCase{"Empty", "", "", "Give the station's call sign."}),
    [](const auto& info) { return std::string(info.param.name); });

// The same TextCase rows drive the NORAD check. The accepted number is turned back into text with
// std::to_string for the comparison.
class NoradIdTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NoradIdTest, TakesCatalogueNumbers) {
    const TextCase& c = GetParam();
    QString why;
    const auto id = CheckNoradId(QString::fromUtf8(c.text), &why);
    EXPECT_EQ(id ? std::to_string(*id) : std::string(), c.value);
    EXPECT_EQ(why.toStdString(), c.why);
}

// Unlike call signs, which are trimmed and upper-cased, NORAD texts get no leniency: a leading or
// trailing space or a plus sign is refused, as are 0 and ten digits.
const char* const NoradWanted = "A NORAD ID is a whole number from 1 to 999999999.";
INSTANTIATE_TEST_SUITE_P(
    NoradIds, NoradIdTest,
    ::testing::Values(TextCase{"Five", "43017", "43017", ""}, TextCase{"Nine", "999999999", "999999999", ""},
                      TextCase{"Zero", "0", "", NoradWanted}, TextCase{"Negative", "-5", "", NoradWanted},
                      TextCase{"Letters", "43O17", "", NoradWanted},
                      TextCase{"SpaceFirst", " 5", "", NoradWanted},
                      TextCase{"SpaceAfter", "5 ", "", NoradWanted}, TextCase{"Plus", "+5", "", NoradWanted},
                      TextCase{"Ten", "1000000000", "", NoradWanted}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh INI file gives the defaults: sharing off, the SatNOGS telemetry URL, no call sign, no
// position and NORAD ID 0. StationIncomplete reports the missing call sign first. The save happens
// in an inner scope so that its QSettings is destroyed, writing the file, before a second
// QSettings reads the same file.
TEST(StationSettingsTest, AreRememberedAndStartWithSharingOff) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        const StationSettings fresh = LoadStationSettings(settings);
        EXPECT_FALSE(fresh.sharing);
        EXPECT_EQ(fresh.serverUrl, "https://db.satnogs.org/api/telemetry/");
        EXPECT_EQ(fresh.callSign, "");
        EXPECT_EQ(fresh.position, std::nullopt);
        EXPECT_EQ(fresh.noradId, 0);
        EXPECT_EQ(StationIncomplete(fresh), "Give the station's call sign.");
        SaveStationSettings(settings, {QStringLiteral("DL1ABC"), StationPosition{-33.5, 8.95564}, 43017,
                                       QStringLiteral("http://127.0.0.1:9/t/"), true});
    }
    QSettings settings(file, QSettings::IniFormat);
    const StationSettings read = LoadStationSettings(settings);
    EXPECT_EQ(read.callSign, "DL1ABC");
    EXPECT_EQ(read.position, (StationPosition{-33.5, 8.95564}));
    EXPECT_EQ(read.noradId, 43017);
    EXPECT_EQ(read.serverUrl, "http://127.0.0.1:9/t/");
    EXPECT_TRUE(read.sharing);
    // The position is kept as one text with five decimals: -33.5 is stored as -33.50000.
    EXPECT_EQ(settings.value(QStringLiteral("sharing/position")).toString(), "-33.50000,8.95564");
    EXPECT_EQ(StationIncomplete(read), std::nullopt);
}

// Both programs read one store; under test, it is a test folder's, never the user's, and a
// server on 127.0.0.1 is remembered there.
TEST(StationSettingsTest, SharedStoreIsTheProgramsOwn) {
    // The expected name is built from XDG_CONFIG_HOME as this process sees it, so the store
    // follows that variable. OpenSharedSettings returns a pointer, which is dereferenced to load
    // the settings.
    const auto settings = OpenSharedSettings();
    EXPECT_EQ(settings->fileName(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/corvane-telemetry/corvane-telemetry.conf");
    EXPECT_EQ(LoadStationSettings(*settings).serverUrl, "http://127.0.0.1:9/nothing-listens/");
}

} // namespace
} // namespace corvane
