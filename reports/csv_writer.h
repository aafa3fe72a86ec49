#pragma once

#include "frame_table.h"
#include "report_file.h"
#include "text_forms.h"
#include "window_ops.h"

#include <QStringList>

#include <functional>
#include <string>

namespace corvane {

// The CSV beside the log: logs/pass.kss gives logs/pass.csv.
QString CsvPathFor(const QString& logPath);

// "Time;" and the 78 channel names, each followed by ";", and CR LF.
std::string CsvHeader(const QStringList& names);
// Frame n's general date-time text and its 78 values in two-decimal form, each followed by ";".
void AppendCsvLine(std::string& out, const FrameTable& frames, std::size_t n, const TextForms& forms);

// Reports how many of all frames are written; returns false when the write should stop.
using WriteProgress = std::function<bool(qint64 done, qint64 total)>;

struct CsvOptions {
    QString logPath;        // the log the frames come from: never overwritten
    WriteProgress progress; // called about every eventIntervalMs, and while the file is committed
    int eventIntervalMs = DefaultEventIntervalMs;
};

// Writes the header and one line per frame to path, lines ended by CR LF, in UTF-8. Blocks of
// lines are formatted on every core and written in file order. A stopped or failed write
// leaves no file behind and the previous file as it was.
WriteResult WriteCsv(const QString& path, const FrameTable& frames, const QStringList& names,
                     const TextForms& forms, const CsvOptions& options = {});

} // namespace corvane
