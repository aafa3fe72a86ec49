// The word on listening in a status bar without room for all of it (the sharing word beside it,
// a window at its designed width): it shows the brief form, whole, so the countdown and the last
// frame's time still show; with room, the whole text.
#include "live_indicator.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

// A fixed clock, handed to the indicator, keeps its times predictable. Waiting retries at Now+3 s
// and reads "again in 3 s". Connected's last frame is at Now−4 s, which reads "21:04:07 UTC, 4 s
// ago".
const QDateTime Now(QDate(2026, 11, 30), QTime(21, 4, 11), Qt::UTC);

// A link that was refused, with its next try three seconds after Now.
LiveState Waiting() {
    LiveState state;
    state.address = {QStringLiteral("192.168.100.200"), 8001};
    state.link.state = LinkStatus::Waiting;
    state.link.reason = QStringLiteral("connection refused");
    state.retryAt = Now.addSecs(3);
    return state;
}

// A live link that has had 12 frames, the last of them four seconds before Now.
LiveState Connected() {
    LiveState state;
    state.address = {QStringLiteral("192.168.100.200"), 8001};
    state.link.state = LinkStatus::Connected;
    state.frames = 12;
    state.last = Now.addSecs(-4);
    return state;
}

// One row: a state, the width of the status bar, and the exact text the indicator must settle on
// at that width.
struct FitCase {
    const char* name;
    LiveState state;
    int barWidth;
    const char* shown;
};

class LiveWordFits : public ::testing::TestWithParam<FitCase> {};

TEST_P(LiveWordFits, ShowsItsTextWhole) {
    QStatusBar bar;
    // With no size grip, the grip takes no room from the permanent widgets on the right.
    bar.setSizeGripEnabled(false);
    auto* sharing = new QLabel(QStringLiteral("sharing: connection refused \u00b7 trying again in 5 s"));
    auto* word = new LiveIndicator(nullptr, [] { return Now; });
    // The path label stretches with factor 1, while the long sharing word and the indicator
    // compete for the room left over.
    bar.addWidget(new QLabel(QStringLiteral("/home/me/passes/pass.kss")), 1);
    bar.addPermanentWidget(sharing);
    bar.addPermanentWidget(word);
    bar.resize(GetParam().barWidth, 24);
    bar.show();
    word->showState(GetParam().state, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // The shown text can change after the bar is laid out, so the test polls for up to 2 s and
    // prints the last text if it never arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return word->text() == QString::fromUtf8(GetParam().shown); }, 2000))
        << word->text().toStdString();
    // The text's pixel advance must fit the contents rect less the margin on both sides, so no
    // character is clipped.
    EXPECT_LE(word->fontMetrics().horizontalAdvance(word->text()),
              word->contentsRect().width() - 2 * word->margin())
        << "not cut";
    // When the brief form is shown, Describe's whole text must be the tooltip.
    if (word->text() != LiveIndicator::Describe(GetParam().state, Now)) {
        EXPECT_EQ(word->toolTip(), LiveIndicator::Describe(GetParam().state, Now))
            << "the whole as its tooltip";
    }
}

// 700 px leaves room only for the brief forms. 1400 px fits the whole text, address included.
INSTANTIATE_TEST_SUITE_P(
    Widths, LiveWordFits,
    ::testing::Values(
        FitCase{"WaitingNarrow", Waiting(), 700, "connection refused \u00b7 again in 3 s"},
        FitCase{"ConnectedNarrow", Connected(), 700, "12 frames \u00b7 last 21:04:07 UTC, 4 s ago"},
        FitCase{"WaitingWide", Waiting(), 1400,
                "192.168.100.200:8001: connection refused \u00b7 trying again in 3 s"},
        FitCase{"ConnectedWide", Connected(), 1400,
                "connected to 192.168.100.200:8001 \u00b7 12 frames \u00b7 last 21:04:07 UTC, 4 s ago"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane
