/*
 * Reads, checks and writes the station's sharing values in the settings group "sharing". Loading
 * passes the stored position through CheckPosition without asking why. An unreadable position thus
 * reads as none, and saving writes PositionText, which CheckPosition reads back. Each Check
 * function gives the value, or nothing and a sentence in *why when why is not null.
 * StationIncomplete runs the checks in turn and gives the first reason.
 */
#include "station_settings.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <cmath>

namespace corvane {

namespace {

// Load and Save use these same keys; changing one loses what was stored under it.
const QString CallSignKey = QStringLiteral("sharing/callSign");
const QString PositionKey = QStringLiteral("sharing/position");
const QString NoradKey = QStringLiteral("sharing/noradId");
const QString UrlKey = QStringLiteral("sharing/serverUrl");
const QString SharingKey = QStringLiteral("sharing/enabled");

// why may be null: the reason is then dropped.
template <typename T> std::optional<T> Refuse(QString* why, const QString& reason) {
    if (why) *why = reason;
    return std::nullopt;
}

// A decimal number with a point, no exponent, no thousands separators.
std::optional<double> ReadDegrees(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// A host name as DNS takes it: dot-separated labels of letters, digits and '-' (not first or
// last), 63 characters each, 253 in all, the last not all digits (that would be an address).
bool IsHostName(const QString& host) {
    // First and last characters a letter or digit, up to 61 between: 1 to 63 characters. An empty
    // label ("a..b") fails.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // One trailing dot (a fully qualified name) is allowed.
    QString name = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
    if (name.isEmpty() || name.size() > 253) return false;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString& part : labels)
        if (!label.match(part).hasMatch()) return false;
    return !digits.match(labels.last()).hasMatch();
}

bool IsHostAddress(const QString& host) {
    QHostAddress address;
    return address.setAddress(host); // parses a literal only; nothing is looked up
}

} // namespace

std::unique_ptr<QSettings> OpenSharedSettings() {
    return std::make_unique<QSettings>(QStringLiteral("corvane-telemetry"),
                                       QStringLiteral("corvane-telemetry"));
}

// A missing or empty URL keeps the default; the call sign is read as stored, unchecked.
StationSettings LoadStationSettings(QSettings& settings) {
    StationSettings station;
    station.callSign = settings.value(CallSignKey).toString();
    station.position = CheckPosition(settings.value(PositionKey).toString(), nullptr);
    station.noradId = settings.value(NoradKey, 0).toInt();
    const QString url = settings.value(UrlKey).toString();
    if (!url.isEmpty()) station.serverUrl = url;
    station.sharing = settings.value(SharingKey, false).toBool();
    return station;
}

void SaveStationSettings(QSettings& settings, const StationSettings& station) {
    settings.setValue(CallSignKey, station.callSign);
    // The key is removed when there is no position, so loading reads none again.
    if (station.position)
        settings.setValue(PositionKey, PositionText(*station.position));
    else
        settings.remove(PositionKey);
    settings.setValue(NoradKey, station.noradId);
    settings.setValue(UrlKey, station.serverUrl);
    settings.setValue(SharingKey, station.sharing);
    // Writes to storage at once, for the other program reading the same settings.
    settings.sync();
}

std::optional<QString> CheckCallSign(const QString& text, QString* why) {
    static const QRegularExpression form(QStringLiteral("^[A-Z0-9/-]{3,20}$"));
    static const QRegularExpression letter(QStringLiteral("[A-Z]"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    // Trimmed and upper-cased before matching: " dl1abc" gives "DL1ABC". "ABCD" fails, having no
    // digit.
    const QString call = text.trimmed().toUpper();
    if (call.isEmpty()) return Refuse<QString>(why, QStringLiteral("Give the station's call sign."));
    if (!form.match(call).hasMatch())
        return Refuse<QString>(why, QStringLiteral("A call sign is 3 to 20 letters, digits, '/' and '-'."));
    if (!letter.match(call).hasMatch() || !digit.match(call).hasMatch())
        return Refuse<QString>(why, QStringLiteral("A call sign has letters and a digit (DL1ABC)."));
    return call;
}

std::optional<StationPosition> LocatorPosition(const QString& locator) {
    const QString l = locator.trimmed();
    if (l.size() != 4 && l.size() != 6 && l.size() != 8) return std::nullopt;
    const auto in = [](QChar c, char first, char last) {
        const char16_t u = c.toUpper().unicode();
        // -1 marks a character outside the pair's range; letters match either case.
        return u >= char16_t(first) && u <= char16_t(last) ? int(u - char16_t(first)) : -1;
    };
    // Each pair of characters: the letter or digit range it takes and the size of its square in
    // degrees of longitude (latitude: half of it).
    struct Pair {
        char first, last;
        double lonStep;
    };
    static const Pair pairs[] = {
        {'A', 'R', 20.0}, {'0', '9', 2.0}, {'A', 'X', 2.0 / 24}, {'0', '9', 2.0 / 240}};
    // Trace "JN49": J=9, N=13 give lon -180+180=0, lat -90+130=40. Then 4, 9 with step 2 give lon
    // 8, lat 49. The result is 49.5, 9.
    double lon = -180, lat = -90, step = 0;
    for (int i = 0; i < l.size(); i += 2) {
        const Pair& p = pairs[i / 2];
        // The size is 4, 6 or 8, so l[i + 1] always exists.
        const int x = in(l[i], p.first, p.last), y = in(l[i + 1], p.first, p.last);
        if (x < 0 || y < 0) return std::nullopt;
        step = p.lonStep;
        lon += x * step;
        lat += y * step / 2;
    }
    // step is the last pair's square, so the middle of the smallest square named.
    return StationPosition{lat + step / 4, lon + step / 2};
}

std::optional<StationPosition> CheckPosition(const QString& text, QString* why) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Refuse<StationPosition>(why, QStringLiteral("Give the station's position: latitude,longitude "
                                                           "in degrees (49.73145,8.95564) or a locator "
                                                           "(JN49fr)."));
    // No comma: the text can only be a locator.
    if (!t.contains(QLatin1Char(','))) {
        if (auto position = LocatorPosition(t)) return position;
        return Refuse<StationPosition>(why,
                                       QStringLiteral("Not a locator (JN49 or JN49fr) nor "
                                                      "latitude,longitude in degrees (49.73145,8.95564)."));
    }
    const QStringList parts = t.split(QLatin1Char(','));
    // Exactly two parts: "1,2,3" is refused.
    const auto lat = parts.size() == 2 ? ReadDegrees(parts[0].trimmed()) : std::nullopt;
    const auto lon = parts.size() == 2 ? ReadDegrees(parts[1].trimmed()) : std::nullopt;
    if (!lat || !lon)
        return Refuse<StationPosition>(why,
                                       QStringLiteral("Give latitude,longitude in decimal degrees with a "
                                                      "point (49.73145,8.95564; south and west negative)."));
    // Exactly 90 or 180 degrees is allowed.
    if (std::abs(*lat) > 90)
        return Refuse<StationPosition>(why, QStringLiteral("A latitude is -90 to 90 degrees."));
    if (std::abs(*lon) > 180)
        return Refuse<StationPosition>(why, QStringLiteral("A longitude is -180 to 180 degrees."));
    return StationPosition{*lat, *lon};
}

std::optional<int> CheckNoradId(const QString& text, QString* why) {
    // Digits only: " 5" or "+5" is a typing slip, not an ID.
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,9}$"));
    // The text is not trimmed. Nine digits at most always fit an int; "0" and "000" are refused
    // through toInt.
    if (!form.match(text).hasMatch() || text.toInt() == 0)
        return Refuse<int>(why, QStringLiteral("A NORAD ID is a whole number from 1 to 999999999."));
    return text.toInt();
}

std::optional<QUrl> CheckServerUrl(const QString& text, QString* why) {
    const QString t = text.trimmed();
    // StrictMode refuses text the tolerant parser would repair.
    const QUrl url(t, QUrl::StrictMode);
    if (t.isEmpty() || !url.isValid())
        return Refuse<QUrl>(why,
                            QStringLiteral("Not a URL: give https://host/path/ or file:///path/out.txt."));
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return Refuse<QUrl>(
            why, QStringLiteral("Give the URL whole: https://host/path/ or file:///path/out.txt."));
    if (scheme == QLatin1String("file")) {
        if (!url.host().isEmpty() || url.path().isEmpty() || url.path().endsWith(QLatin1Char('/')) ||
            url.hasQuery() || url.hasFragment())
            return Refuse<QUrl>(
                why, QStringLiteral("A dry run names a file on this machine: file:///path/out.txt."));
        return url;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return Refuse<QUrl>(why,
                            QStringLiteral("Only http, https and file URLs are used (not %1).").arg(scheme));
    // FullyEncoded gives an international name in its ASCII form, which the label pattern can
    // check.
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty()) return Refuse<QUrl>(why, QStringLiteral("The URL names no server."));
    if (!IsHostAddress(host) && !IsHostName(host))
        return Refuse<QUrl>(why, QStringLiteral("%1 is neither a host name nor an address.").arg(host));
    // port() is -1 when the URL names none, so only an explicit 0 is refused.
    if (url.port() == 0) return Refuse<QUrl>(why, QStringLiteral("Port 0 is no server's port."));
    return url;
}

std::optional<QString> StationIncomplete(const StationSettings& station) {
    QString why;
    // The position is only required, and the NORAD ID only positive.
    if (!CheckCallSign(station.callSign, &why)) return why;
    if (!station.position) return QStringLiteral("Give the station's position.");
    if (station.noradId <= 0) return QStringLiteral("Give the satellite's NORAD ID.");
    if (!CheckServerUrl(station.serverUrl, &why)) return why;
    return std::nullopt;
}

QString ShownUrl(const QString& url) {
    const QUrl parsed(url.trimmed());
    // An invalid URL is not shown at all, only this phrase.
    if (!parsed.isValid()) return QStringLiteral("(a URL that is not valid)");
    return parsed.toString(QUrl::RemoveUserInfo);
}

QString PositionText(const StationPosition& position) {
    // Latitude first, five decimals, as CheckPosition reads it back.
    return QStringLiteral("%1,%2").arg(position.latitude, 0, 'f', 5).arg(position.longitude, 0, 'f', 5);
}

} // namespace corvane
