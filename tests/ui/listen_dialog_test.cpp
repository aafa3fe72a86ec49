// The dialog of File > Listen to TNC...: what its controls make of what the user types, and the
// name it suggests for a new log.

#include "form1_fixture.h"
#include "listen_dialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace corvane::testing {
namespace {

struct Typed {
    const char* name;
    const char* host;
    int port;
    const char* log;
    const char* chosenHost; // nullptr: no choice, the Listen button is disabled
};

class ListenDialogControls : public ::testing::TestWithParam<Typed> {};

TEST_P(ListenDialogControls, MakeTheChoice) {
    const Typed& t = GetParam();
    ListenDialogBox box({{QStringLiteral("127.0.0.1"), 8001}, QStringLiteral("/logs/old.kss")});
    Find<QLineEdit>(&box, QStringLiteral("HostEdit"))->setText(QLatin1String(t.host));
    Find<QSpinBox>(&box, QStringLiteral("PortBox"))->setValue(t.port);
    Find<QLineEdit>(&box, QStringLiteral("LogEdit"))->setText(QLatin1String(t.log));
    const QPushButton* ok =
        Find<QDialogButtonBox>(&box, QStringLiteral("Buttons"))->button(QDialogButtonBox::Ok);
    EXPECT_EQ(ok->text(), QStringLiteral("Listen"));
    const std::optional<ListenChoice> choice = box.choice();
    EXPECT_EQ(ok->isEnabled(), choice.has_value());
    if (!t.chosenHost) {
        EXPECT_FALSE(choice.has_value());
        return;
    }
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->tnc.host, QLatin1String(t.chosenHost));
    EXPECT_EQ(choice->tnc.port, t.port);
    EXPECT_EQ(choice->log, QLatin1String(t.log).trimmed());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ListenDialogControls,
    ::testing::Values(Typed{"Ipv4", "192.168.1.20", 8001, "/logs/pass.kss", "192.168.1.20"},
                      Typed{"Ipv6InBrackets", "[::1]", 8002, "/logs/pass.kss", "::1"},
                      Typed{"HostNameWithBlanks", " radio.local ", 1, "/logs/pass.kss", "radio.local"},
                      Typed{"NoHost", "", 8001, "/logs/pass.kss", nullptr},
                      Typed{"BadHost", "my radio", 8001, "/logs/pass.kss", nullptr},
                      Typed{"NoLog", "127.0.0.1", 8001, "  ", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListenDialogBox, ShowsWhatItIsOffered) {
    ListenDialogBox box({{QStringLiteral("::1"), 8123}, QStringLiteral("/logs/new.kss")});
    EXPECT_EQ(Find<QLineEdit>(&box, QStringLiteral("HostEdit"))->text(), QStringLiteral("::1"));
    EXPECT_EQ(Find<QSpinBox>(&box, QStringLiteral("PortBox"))->value(), 8123);
    EXPECT_EQ(Find<QLineEdit>(&box, QStringLiteral("LogEdit"))->text(), QStringLiteral("/logs/new.kss"));
    EXPECT_TRUE(Find<QPushButton>(&box, QStringLiteral("BrowseButton"))->isEnabled());
}

TEST(NewRecordingPath, IsNamedByTheUtcTimeBesideTheLastLogOrAtHome) {
    const QDateTime utc(QDate(2026, 12, 13), QTime(10, 15, 0), Qt::UTC);
    EXPECT_EQ(NewRecordingPath(QStringLiteral("/data/passes/pass.kss"), utc),
              QStringLiteral("/data/passes/corvane-20261213-101500.kss"));
    EXPECT_EQ(NewRecordingPath(QString(), utc),
              QDir::homePath() + QStringLiteral("/corvane-20261213-101500.kss"));
    // The same moment given in another zone names the same file.
    EXPECT_EQ(NewRecordingPath(QStringLiteral("/data/pass.kss"), utc.toOffsetFromUtc(3600)),
              QStringLiteral("/data/corvane-20261213-101500.kss"));
}

} // namespace
} // namespace corvane::testing
