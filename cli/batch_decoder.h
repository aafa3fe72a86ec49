#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace corvane {

// corvane-decode [--calibration FILE] [--locale NAME] LOG...
// Decodes each log exactly as the window does and writes its CSV beside it; one summary line a
// log on out, every failure on err. Returns the exit status: 0 when every log was converted.
// corvane-decode --listen HOST:PORT [--calibration FILE] [--locale NAME] LOG
// Records frames received from a TNC into LOG and its CSV until SIGINT or SIGTERM (see
// RunListenCommand).
int RunDecodeCommand(const QStringList& arguments, const QString& programFolder, QTextStream& out,
                     QTextStream& err);

} // namespace corvane
