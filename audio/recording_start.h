#pragma once

#include <QString>

#include <optional>

namespace corvane {

// When a recording began, as milliseconds since 1970 UTC.

// From --start: an ISO 8601 time, 2026-11-30T21:04:11Z, seconds, their fraction and the offset
// from UTC optional (without an offset the time is UTC).
std::optional<qint64> ParseStartTime(const QString& text);

// From the recording's file name (not its folder), read as UTC: a SatNOGS observation
// (satnogs_OBSID_2026-11-30T21-04-11.ogg), else a YYYYMMDD-HHMMSS time (corvane-20261130-210411,
// also with _ or T between), else an ISO date and time (pass-2026-11-30T21:04:11, with - or
// nothing between the parts of the time). Nothing when the name holds no valid time.
std::optional<qint64> StartFromFileName(const QString& path);

} // namespace corvane
