#pragma once

#include "station_settings.h"

#include <QByteArray>

namespace corvane {

// The body of the HTTP POST that shares one frame by the Simple Downlink Share Convention
// (application/x-www-form-urlencoded), its fields in this order:
//   noradID    the satellite's NORAD ID
//   source     the station's call sign
//   timestamp  the reception time in UTC, milliseconds always: 2026-12-13T14:05:09.042Z
//   frame      the AX.25 frame in upper-case hex, without KISS framing and type byte
//   locator    longLat
//   longitude  degrees east or west, five decimals: 8.95564E
//   latitude   degrees north or south, five decimals: 49.73145N
// ax25 is the frame as the archive keeps it minus its type byte; the station must be complete
// (StationIncomplete() says nothing).
QByteArray SidsFormBody(const StationSettings& station, const QByteArray& ax25, qint64 receivedMs);

// The time stamp form: YYYY-MM-DDTHH:MM:SS.mmmZ.
QString SidsTimestamp(qint64 receivedMs);

} // namespace corvane
