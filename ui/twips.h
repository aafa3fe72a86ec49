#pragma once

#include <QRect>

namespace corvane {

// Window geometry is laid down in twips: 15 twips make one device-independent pixel.
constexpr int TwipsPerPixel = 15;

constexpr int Px(int twips) {
    return twips / TwipsPerPixel;
}

// A rectangle given as left, top, width and height in twips.
inline QRect TwipRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

} // namespace corvane

namespace corvane {

// The row under the chart: the status line, then the frame counter, then the navigator. The
// counter is wide enough for "#9999999 / 9999999" in its font and keeps its right edge; the
// status line gives it the room and ends the same 225 twips before it as before.
inline QRect CounterPlace() {
    return TwipRect(8475, 11880, 2100, 285);
}
inline QRect StatusLinePlace() {
    return TwipRect(120, 11880, 8475 - 225 - 120, 285);
}

} // namespace corvane
