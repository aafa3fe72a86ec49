#pragma once

#include "report_file.h"

#include <QString>

#include <array>
#include <string>

namespace corvane {

constexpr int ReportChannels = 40; // the report holds channels 0 to 39

inline constexpr char ReportTitle[] = "Corvane Telemetry Decoder";
inline constexpr char ReportCredit[] = "by the Corvane ground station crew, N0CALL";

// What the window shows of the frame on screen, as the report copies it.
struct TlmContent {
    QString time; // the satellite time box as shown (or as the user edited it)
    std::array<QString, ReportChannels> names, values, units;
};

// The report beside the log: logs/pass.kss gives logs/pass.tlm.
QString TlmPathFor(const QString& logPath);

// The fixed-width report, lines ended by CR LF.
std::string TlmReport(const TlmContent& content);

// Writes the report beside logPath (never over the log itself).
WriteResult WriteTlmFile(const QString& logPath, const TlmContent& content);

// The status line after a write: "<path> written", or the path and the reason it failed.
QString TlmStatus(const WriteResult& result);

} // namespace corvane
