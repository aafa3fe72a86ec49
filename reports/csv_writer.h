#pragma once

#include "decode_log.h"
#include "module1.h"
#include "report_file.h"
#include "text_forms.h"

#include <string>

namespace corvane {

// The CSV beside the log: logs/pass.kss gives logs/pass.csv.
QString CsvPathFor(const QString& logPath);

// "Time;" and the 78 names as the rows show them, each followed by ";".
std::string CsvHeader(const WindowOps& ops);
// The general date-time text and the 78 values in two-decimal form, each followed by ";".
void AppendCsvLine(std::string& out, const FrameRecord& frame, const TextForms& forms);

// Writes every frame of m.Frames to the CSV beside m.InputPath, lines ended by CR LF, in UTF-8.
// Blocks of lines are formatted on every core and written in file order. Every eventIntervalMs
// ops.letEventsRun reports the frames written so far (of all frames) and may stop the write,
// which then leaves no file behind.
WriteResult WriteCsv(const Module1& m, WindowOps& ops, const TextForms& forms,
                     int eventIntervalMs = DefaultEventIntervalMs);

} // namespace corvane
