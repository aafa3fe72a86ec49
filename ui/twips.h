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
