#pragma once

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include <QSettings>

namespace corvane {

// Where the station is, in decimal degrees: north and east positive.
struct StationPosition {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const StationPosition&, const StationPosition&) = default;
};

// The server frames go to unless the user names another.
inline constexpr char DefaultShareUrl[] = "https://db.satnogs.org/api/telemetry/";

// What a frame shared with the satellite team says of the station, and whether frames are
// shared at all.
struct StationSettings {
    QString callSign;                        // as the server shows the receiving station
    std::optional<StationPosition> position; // none until the user gives one
    int noradId = 0;                         // the satellite's NORAD catalogue number; 0: none yet
    QString serverUrl = QString::fromLatin1(DefaultShareUrl);
    bool sharing = false; // off until the user switches it on
};

// The settings the window and corvane-decode share (QSettings of organization and application
// "corvane-telemetry": ~/.config/corvane-telemetry/corvane-telemetry.conf).
std::unique_ptr<QSettings> OpenSharedSettings();

// Reads and writes the station's values in the group "sharing" of settings; a value missing or
// unreadable reads as the default.
StationSettings LoadStationSettings(QSettings& settings);
void SaveStationSettings(QSettings& settings, const StationSettings& station);

// The checks, each usable as the user types: the value, or nothing and why (a sentence).
// A call sign: 3 to 20 letters, digits, '/' and '-', with a letter and a digit; upper-cased.
std::optional<QString> CheckCallSign(const QString& text, QString* why);
// "LAT,LON" in decimal degrees with a point ("49.73145,8.95564", spaces allowed), or a
// Maidenhead locator of 4, 6 or 8 characters ("JN49", "JN49fr", "JN49fr35"), taken at the
// middle of its square.
std::optional<StationPosition> CheckPosition(const QString& text, QString* why);
std::optional<StationPosition> LocatorPosition(const QString& locator);
// A NORAD catalogue number: 1 to 999999999, in digits only.
std::optional<int> CheckNoradId(const QString& text, QString* why);
// An http or https URL with a valid host name or address, or a file:///path URL (the dry run).
// Nothing is looked up: the host's form alone is checked; port 0 is refused.
std::optional<QUrl> CheckServerUrl(const QString& text, QString* why);
// Whether every value needed to share is there and sound; why not when it is not.
std::optional<QString> StationIncomplete(const StationSettings& station);

// The URL as it is shown (messages, summaries, refusals kept): without a user name and password.
QString ShownUrl(const QString& url);

// A position as the settings and the dialog show it: "49.73145,8.95564".
QString PositionText(const StationPosition& position);

} // namespace corvane
