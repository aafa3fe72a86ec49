// Framed groups show the window's colour inside their outline.
#include "colours.h"
#include "info.h"
#include "plain_frame.h"

#include <QGroupBox>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

struct FrameCase {
    const char* name;
    const char* title;
    bool bold;
};

class PlainFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PlainFrame, InsideIsTheWindowsColourAndTheOutlineStays) {
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colours::Window);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(300, 200);
    QGroupBox box(QLatin1String(GetParam().title), &window);
    QFont font = box.font();
    font.setBold(GetParam().bold);
    box.setFont(font);
    box.setGeometry(10, 10, 280, 180);
    KeepWindowColourInside(&box);
    const QImage image = window.grab().toImage();
    // The lower half of the frame lies inside the outline whatever the caption takes above.
    for (int y = 110; y < 185; y += 5)
        for (int x = 14; x < 286; x += 3)
            ASSERT_EQ(QColor(image.pixel(x, y)), colours::Window) << "at " << x << "," << y;
    int outline = 0; // the left edge of the frame is drawn darker than the window
    for (int x = 9; x <= 12; ++x)
        outline += QColor(image.pixel(x, 150)).red() < colours::Window.red() ? 1 : 0;
    EXPECT_GT(outline, 0);
}

INSTANTIATE_TEST_SUITE_P(Frames, PlainFrame,
                         ::testing::Values(FrameCase{"Captioned", "Telemetry", true},
                                           FrameCase{"WithoutCaption", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlainFrame, TheAboutBoxFrameIsTheWindowsColourInside) {
    Info info;
    const auto* frame = info.findChild<QGroupBox*>(QStringLiteral("Frame1"));
    ASSERT_NE(frame, nullptr);
    const QImage image = info.grab().toImage();
    const QPoint inside = frame->geometry().topLeft() + QPoint(6, frame->height() - 6);
    EXPECT_EQ(QColor(image.pixel(inside)), colours::Window);
}

} // namespace
} // namespace corvane
