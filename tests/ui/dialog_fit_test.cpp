// The dialogs' notes (hints, what is wrong, the start a recording takes) are read whole and
// readable: each shows all its lines, at any desktop scale (this suite also runs at scale 2, as
// DialogFit.Scale2), and its text stands out from the dialog's background by the contrast of
// normal text (WCAG: at least 4.5:1).
#include "form1_fixture.h"
#include "listen_dialog.h"
#include "recording_dialog.h"

#include <QLabel>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace corvane::testing {
namespace {

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& colour) {
    // Turns a 0 to 255 sRGB channel into linear light: a straight segment up to 0.04045, the power
    // curve above it, so 255 gives 1.0 and 0 gives 0.
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0.
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

// Takes the larger luminance over the smaller, so the order of the two colours does not matter;
// white on black gives (1 + 0.05) / (0 + 0.05) = 21, the top of the 1 to 21 range.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double NormalTextContrast = 4.5;

struct DialogCase {
    const char* name;
    // Builds a new dialog on each call, so each test works on a box of its own.
    std::function<std::unique_ptr<QDialog>()> make;
    // What the user types once the dialog is on screen, so that long notes show.
    std::function<void(QDialog&)> type;
    // Object names of the labels, looked up in the dialog by Find.
    std::vector<const char*> notes; // the labels checked
};

// Google Test prints a failing parameter through this, so the message shows the case's name rather
// than the bytes of its std::function members.
void PrintTo(const DialogCase& c, std::ostream* out) {
    *out << c.name;
}

// The choice each listen case starts from: a loopback host, a port and a log file in the temp
// folder; the case's typing then changes one field.
ListenChoice GoodListenChoice() {
    return {{QStringLiteral("127.0.0.1"), 8001}, QDir::tempPath() + QStringLiteral("/pass.kss")};
}

void SetText(QDialog& box, const char* edit, const QString& text) {
    Find<QLineEdit>(&box, QLatin1String(edit))->setText(text);
}

class DialogFit : public ::testing::TestWithParam<DialogCase> {
protected:
    // Shows the box and waits until it is exposed before typing, so the notes appear in a laid-out
    // dialog; the short wait lets the relayout their new text starts run before anything is
    // measured.
    std::unique_ptr<QDialog> shown() {
        std::unique_ptr<QDialog> box = GetParam().make();
        box->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        GetParam().type(*box);
        QTest::qWait(50); // the layout settles
        return box;
    }
};

TEST_P(DialogFit, NotesShowAllTheirLines) {
    const std::unique_ptr<QDialog> box = shown();
    for (const char* name : GetParam().notes) {
        const auto* note = Find<QLabel>(box.get(), QLatin1String(name));
        ASSERT_TRUE(note->isVisible()) << name;
        // heightForWidth is the height the wrapped text needs at the label's present width; a
        // label any lower than that has lines cut off.
        EXPECT_GE(note->height(), note->heightForWidth(note->width()))
            << name << " cut: " << note->text().toStdString();
        EXPECT_TRUE(box->rect().contains(note->geometry())) << name;
    }
}

TEST_P(DialogFit, NotesHaveTheContrastOfNormalText) {
    const std::unique_ptr<QDialog> box = shown();
    // The colour painted behind the notes, taken from the dialog's own background role in the
    // active group.
    const QColor background = box->palette().color(QPalette::Active, box->backgroundRole());
    for (const char* name : GetParam().notes) {
        const auto* note = Find<QLabel>(box.get(), QLatin1String(name));
        // A disabled label is drawn with the disabled colours, so the colour group checked follows
        // the label's state.
        const QColor text = note->palette().color(note->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                  note->foregroundRole());
        EXPECT_GE(Contrast(text, background), NormalTextContrast)
            << name << ": " << text.name().toStdString() << " on " << background.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogFit,
    ::testing::Values(DialogCase{"ListenBadHost",
                                 [] { return std::make_unique<ListenDialogBox>(GoodListenChoice()); },
                                 [](QDialog& box) { SetText(box, "HostEdit", QStringLiteral("my radio")); },
                                 {"Hint", "Problem"}},
                      DialogCase{"ListenFolderMissing",
                                 [] { return std::make_unique<ListenDialogBox>(GoodListenChoice()); },
                                 [](QDialog& box) {
                                     // A long path with spaces, so the notes about it have to wrap
                                     // over several lines.
                                     SetText(box, "LogEdit",
                                             QStringLiteral("/no such folder/of the station/passes of "
                                                            "the satellite in winter/pass.kss"));
                                 },
                                 {"Hint", "Problem"}},
                      DialogCase{"RecordingMissing",
                                 [] { return std::make_unique<RecordingDialog>(RecordingOptions{}); },
                                 [](QDialog& box) {
                                     SetText(box, "RecordingEdit",
                                             QStringLiteral("/no such folder/of the station/passes "
                                                            "of the satellite in winter/pass.wav"));
                                 },
                                 {"StartHint", "StartShown", "Problem"}},
                      DialogCase{"RecordingBadStart",
                                 [] { return std::make_unique<RecordingDialog>(RecordingOptions{}); },
                                 [](QDialog& box) {
                                     // The running test program is a file that exists, so the
                                     // recording field points at a real file and only the start
                                     // text is left to complain about.
                                     SetText(box, "RecordingEdit", QCoreApplication::applicationFilePath());
                                     SetText(box, "StartEdit", QStringLiteral("yesterday evening"));
                                 },
                                 {"StartHint", "Problem"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvane::testing
