#pragma once

#include <QColor>

namespace corvane {

// The window's colours.
namespace colours {
inline const QColor Window(224, 224, 224);     // window, labels and frames
inline const QColor ValueBox(255, 255, 255);   // value box of a channel that is not selected
inline const QColor Selected(255, 255, 192);   // value box of the selected channel
inline const QColor Within(192, 255, 192);     // value within its channel's limits
inline const QColor Outside(255, 192, 192);    // value outside its channel's limits
inline const QColor NotCarried(128, 128, 128); // rows the frame on screen did not carry
inline const QColor Text(0, 0, 0);             // normal text
inline const QColor StatusText(128, 128, 128); // the status line
inline const QColor ChartLine(32, 96, 192);    // the chart's line of values
// The lines of the channels kept in the chart beside the selected one, in the order kept; each
// at least 4.5:1 against the plot's white.
inline const QColor ChartKept[] = {QColor(0, 122, 61), QColor(128, 48, 160), QColor(150, 80, 0)};
inline const QColor ChartLimit(192, 0, 0);      // the chart's dashed limit lines
inline const QColor ChartMarker(230, 120, 0);   // the frame on screen, in the chart
inline const QColor ChartCrosshair(96, 96, 96); // the lines through the point read off
inline const QColor ChartNote(255, 255, 225);   // background of the read-off
inline const QColor LinkUp(170, 225, 160);      // live: connected
inline const QColor LinkWaiting(250, 215, 130); // live: connecting, or retrying soon
inline const QColor LinkDown(245, 160, 150);    // live: the link was lost, or the port speaks no KISS
} // namespace colours

} // namespace corvane
