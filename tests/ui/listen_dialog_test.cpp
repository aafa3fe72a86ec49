// The dialog of File > Listen to TNC...: what its controls make of what the user types, and the
// name it suggests for a new log.

#include "form1_fixture.h"
#include "listen_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace corvane::testing {
namespace {

// One row of the listen dialog's table: what the user types into the host, port and log edits, and
// the choice that choice() must then give.
struct Typed {
    const char* name;
    const char* host;
    const char* port;
    const char* log;        // "@" stands for a folder that exists and takes files
    const char* chosenHost; // nullptr: no choice, the Listen button is disabled and Problem says why
    // Defaults to 0, so a refused row can end at chosenHost and leave the port out.
    int chosenPort = 0;
};

class ListenDialogControls : public ::testing::TestWithParam<Typed> {};

TEST_P(ListenDialogControls, MakeTheChoice) {
    const Typed& t = GetParam();
    // The folder is removed when the test ends. Its path replaces "@" in the row's log, so
    // "@/pass.kss" names a file in a folder that exists, and "@/missing/pass.kss" names one in a
    // folder that does not.
    QTemporaryDir folder;
    const QString log = QString::fromLatin1(t.log).replace(QLatin1Char('@'), folder.path());
    ListenDialogBox box({{QStringLiteral("127.0.0.1"), 8001}, QStringLiteral("/logs/old.kss")});
    Find<QLineEdit>(&box, QStringLiteral("HostEdit"))->setText(QLatin1String(t.host));
    Find<QLineEdit>(&box, QStringLiteral("PortEdit"))->setText(QLatin1String(t.port));
    Find<QLineEdit>(&box, QStringLiteral("LogEdit"))->setText(log);
    const QPushButton* ok =
        Find<QDialogButtonBox>(&box, QStringLiteral("Buttons"))->button(QDialogButtonBox::Ok);
    EXPECT_EQ(ok->text(), QStringLiteral("&Listen"));
    const std::optional<ListenChoice> choice = box.choice();
    // The button's state must agree with choice(): a refused row leaves Listen disabled, and an
    // accepted one enables it.
    EXPECT_EQ(ok->isEnabled(), choice.has_value());
    const auto* problem = Find<QLabel>(&box, QStringLiteral("Problem"));
    // Refused rows end here: there is no choice, and Problem holds a reason that is not empty.
    if (!t.chosenHost) {
        EXPECT_FALSE(choice.has_value());
        EXPECT_FALSE(problem->text().isEmpty());
        return;
    }
    // ASSERT stops the row before choice-> reads an empty optional. Its message prints Problem's
    // text, to show why a row that should pass was refused.
    ASSERT_TRUE(choice.has_value()) << problem->text().toStdString();
    EXPECT_TRUE(problem->text().isEmpty());
    // The host comes back without brackets or surrounding blanks: "[::1]" gives "::1", and "
    // radio.local " gives "radio.local".
    EXPECT_EQ(choice->tnc.host, QLatin1String(t.chosenHost));
    EXPECT_EQ(choice->tnc.port, t.chosenPort);
    // The log is the typed path with its blanks trimmed. The NoLog row's "  " trims to nothing and
    // is refused.
    EXPECT_EQ(choice->log, log.trimmed());
}

// Accepted hosts are dotted IPv4, IPv6 with or without brackets, and plain names. Refused are a
// blank host, a space or underscore in a name, and a leading zero in an IPv4 part. Ports are plain
// digits from 1 to 65535, so 0, 99999, "+8001" and "80a1" are refused. The lambda names each test
// after its row.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ListenDialogControls,
    ::testing::Values(Typed{"Ipv4", "192.168.1.20", "8001", "@/pass.kss", "192.168.1.20", 8001},
                      Typed{"Ipv6InBrackets", "[::1]", "8002", "@/pass.kss", "::1", 8002},
                      Typed{"HostNameWithBlanks", " radio.local ", "1", "@/pass.kss", "radio.local", 1},
                      Typed{"HighestPort", "127.0.0.1", "65535", "@/pass.kss", "127.0.0.1", 65535},
                      Typed{"NoHost", "", "8001", "@/pass.kss", nullptr},
                      Typed{"BareIpv6", "fe80::1", "8001", "@/pass.kss", "fe80::1", 8001},
                      Typed{"BadHost", "my radio", "8001", "@/pass.kss", nullptr},
                      Typed{"UnderscoreInName", "radio_shack", "8001", "@/pass.kss", nullptr},
                      Typed{"Ipv4LeadingZero", "192.168.01.20", "8001", "@/pass.kss", nullptr},
                      Typed{"PortTooHigh", "127.0.0.1", "99999", "@/pass.kss", nullptr},
                      Typed{"PortZero", "127.0.0.1", "0", "@/pass.kss", nullptr},
                      Typed{"PortWithSign", "127.0.0.1", "+8001", "@/pass.kss", nullptr},
                      Typed{"PortNotANumber", "127.0.0.1", "80a1", "@/pass.kss", nullptr},
                      Typed{"NoLog", "127.0.0.1", "8001", "  ", nullptr},
                      Typed{"FolderMissing", "127.0.0.1", "8001", "@/missing/pass.kss", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The offer passed to the constructor fills the edits, with port 8123 shown as the text "8123".
// Browse starts enabled.
TEST(ListenDialogBox, ShowsWhatItIsOffered) {
    ListenDialogBox box({{QStringLiteral("::1"), 8123}, QStringLiteral("/logs/new.kss")});
    EXPECT_EQ(Find<QLineEdit>(&box, QStringLiteral("HostEdit"))->text(), QStringLiteral("::1"));
    EXPECT_EQ(Find<QLineEdit>(&box, QStringLiteral("PortEdit"))->text(), QStringLiteral("8123"));
    EXPECT_EQ(Find<QLineEdit>(&box, QStringLiteral("LogEdit"))->text(), QStringLiteral("/logs/new.kss"));
    EXPECT_TRUE(Find<QPushButton>(&box, QStringLiteral("BrowseButton"))->isEnabled());
}

// The name is corvane-YYYYMMDD-HHMMSS.kss, taken from the moment in UTC. It goes in the given
// folder, or in the home folder when the folder string is empty. For example, 10:15:00 UTC gives
// 101500, and the same moment written as 11:15 at +01:00 still gives 101500.
TEST(NewRecordingPath, IsNamedByTheUtcTimeInTheFolderOrAtHome) {
    const QDateTime utc(QDate(2026, 12, 13), QTime(10, 15, 0), Qt::UTC);
    EXPECT_EQ(NewRecordingPath(QStringLiteral("/data/passes"), utc),
              QStringLiteral("/data/passes/corvane-20261213-101500.kss"));
    EXPECT_EQ(NewRecordingPath(QString(), utc),
              QDir::homePath() + QStringLiteral("/corvane-20261213-101500.kss"));
    // The same moment given in another zone names the same file.
    EXPECT_EQ(NewRecordingPath(QStringLiteral("/data"), utc.toOffsetFromUtc(3600)),
              QStringLiteral("/data/corvane-20261213-101500.kss"));
}

} // namespace
} // namespace corvane::testing
