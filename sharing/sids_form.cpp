/*
 * Builds the form-encoded body of one share, and the reception time as the form writes it. Fields
 * are joined with '&' as name=value, each value percent-encoded.
 */
#include "sids_form.h"

#include <QDateTime>
#include <QUrl>

#include <cmath>

namespace corvane {

namespace {

// Five decimals of the absolute value, then the hemisphere letter: -8.955641 with 'E','W' gives
// "8.95564W".
QByteArray Degrees(double value, char positive, char negative) {
    return QByteArray::number(std::abs(value), 'f', 5) + (value < 0 ? negative : positive);
}

void Field(QByteArray& body, const char* name, const QString& value) {
    // '&' goes only between fields, so the first field starts the body.
    if (!body.isEmpty()) body += '&';
    body += name;
    body += '=';
    body += QUrl::toPercentEncoding(value);
}

void Field(QByteArray& body, const char* name, const QByteArray& value) {
    // Latin-1 keeps every byte as one character; the values given here are digits, hex and
    // letters.
    Field(body, name, QString::fromLatin1(value));
}

} // namespace

QString SidsTimestamp(qint64 receivedMs) {
    // UTC, and "zzz" always writes three digits of milliseconds.
    return QDateTime::fromMSecsSinceEpoch(receivedMs, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QByteArray SidsFormBody(const StationSettings& station, const QByteArray& ax25, qint64 receivedMs) {
    // Without a position, 0,0 is sent.
    const StationPosition position = station.position.value_or(StationPosition{});
    QByteArray body;
    // About 160 bytes for the other fields, plus two hex digits for each frame byte.
    body.reserve(160 + 2 * ax25.size());
    Field(body, "noradID", QByteArray::number(station.noradId));
    Field(body, "source", station.callSign);
    Field(body, "timestamp", SidsTimestamp(receivedMs));
    Field(body, "frame", ax25.toHex().toUpper());
    Field(body, "locator", QByteArray("longLat"));
    Field(body, "longitude", Degrees(position.longitude, 'E', 'W'));
    Field(body, "latitude", Degrees(position.latitude, 'N', 'S'));
    return body;
}

} // namespace corvane
