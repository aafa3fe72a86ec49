#pragma once

// The two shapes in which the SatNOGS database hands out the frames its stations heard:
//   the data export CSV (e-mailed to the user): one frame a line, "YYYY-MM-DD HH:MM:SS|HEXFRAME"
//     in UTC, no observer named;
//   the telemetry API's JSON: a list of objects, or an object with "results" (and "next"), each
//     with "frame" (hex), "timestamp" (ISO 8601 with its zone) and "observer".
// The hex is the AX.25 frame as the network received it, with or without its 2 FCS bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvane {

// A frame one station of the network heard.
struct NetworkFrame {
    QByteArray ax25;       // the AX.25 frame without its FCS (as a KISS log holds it)
    qint64 receivedMs = 0; // when the station heard it, ms since 1970 UTC
    QString observer;      // the station ("DL1ABC-JN49fr"); empty where the file names none
};

enum class NetworkFileKind { None, ExportCsv, TelemetryJson };

// What the first bytes of a file show it to be; None for anything else (a KISS log).
NetworkFileKind DetectNetworkFile(QByteArrayView head);

// The longest hex frame taken: twice the longest frame the KISS reader keeps, and room.
constexpr int MaxHexFrameChars = 2048;

// The AX.25 frame a hex text gives, its FCS taken off where its last two bytes are the frame's
// FCS; nothing and why for odd length, a character that is not hex, an empty or too long frame.
std::optional<QByteArray> ReadHexFrame(QByteArrayView hex, QString* why);
// "YYYY-MM-DD HH:MM:SS" in UTC, as the data export writes it.
std::optional<qint64> ReadExportTime(QByteArrayView text, QString* why);
// ISO 8601 with its zone ("2026-12-13T14:05:09Z", "...09.042+02:00"); one without is refused.
std::optional<qint64> ReadZonedTime(const QString& text, QString* why);

// One line of the data export (without its line end); nothing and why when it is bad.
std::optional<NetworkFrame> ReadExportLine(QByteArrayView line, QString* why);

// A telemetry JSON document read: its good frames, what was wrong with the others, the next
// page's URL and, for a document cut off or broken, where.
struct TelemetryPage {
    std::vector<NetworkFrame> frames;
    QStringList problems;         // "byte N: why" for each object left out
    QString next;                 // "next", where given and not null
    std::optional<QString> error; // "cut off at byte N" or "not JSON at byte N: ..."; frames
                                  // before it are kept
};
TelemetryPage ReadTelemetryJson(QByteArrayView json);

} // namespace corvane
