#pragma once

#include "frame_store.h"
#include "frame_table.h"
#include "progress.h"
#include "report_file.h"
#include "text_forms.h"

#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

// The CSV beside the log: logs/pass.kss gives logs/pass.csv.
QString CsvPathFor(const QString& logPath);

// The channels whose values came out beyond what a double holds (coefficients that overflow):
// the CSV has "inf", "-inf" or "nan" there, as it always wrote them. Each is kept with the first
// frame and value, so that it is reported once.
struct NonFiniteValues {
    std::array<std::size_t, ShownChannels> firstFrame{}; // 0: none
    std::array<double, ShownChannels> firstValue{};

    bool any() const;
    void note(int channel, std::size_t frame, double value);
    // Those of frames that followed offset frames, numbered in their own block.
    void merge(const NonFiniteValues& later, std::size_t offset);
};

// One line for each channel of values: "pass.kss: channel 5 (Battery) is beyond what a number
// holds from frame 3 on (written as inf): check its coefficients in the calibration file".
QStringList NonFiniteWarnings(const NonFiniteValues& values, const QStringList& names, const QString& log);

// "Time;" and the 78 channel names, each followed by ";", and CR LF.
std::string CsvHeader(const QStringList& names);
// Frame n's general date-time text and its 78 values in two-decimal form, each followed by ";".
// Values beyond a double are noted in nonFinite when given.
void AppendCsvLine(std::string& out, const FrameTable& frames, std::size_t n, const TextForms& forms,
                   NonFiniteValues* nonFinite = nullptr);

// Reports how many of all frames are written; returns false when the write should stop.
using WriteProgress = std::function<bool(qint64 done, qint64 total)>;

struct CsvOptions {
    QString logPath;                          // the log the frames come from: never overwritten
    std::vector<ProtectedFile> alsoProtected; // other files the CSV must never replace
    WriteProgress progress; // called about every progressIntervalMs, and while the file is committed
    int progressIntervalMs = DefaultProgressIntervalMs;
    NonFiniteValues* nonFinite = nullptr; // told of values beyond a double, when given
    // A streamed CSV's one more column after the values: its header, and the fields of the block
    // just handed over, one a frame, asked right after each block. None: the CSV as always.
    QString extraHeader;
    std::function<std::vector<std::string>()> extraFields;
};

// Frames a CSV is formatted in at a time: about 1 MB of lines.
constexpr std::size_t CsvBlockFrames = 2048;

// Writes the header and one line per frame to path, lines ended by CR LF, in UTF-8. Blocks of
// lines are formatted on every core and written in file order. A stopped or failed write
// leaves no file behind and the previous file as it was.
WriteResult WriteCsv(const QString& path, const FrameTable& frames, const QStringList& names,
                     const TextForms& forms, const CsvOptions& options = {});

// Hands a streamed CSV its frames: fills block with the next frames (the same store is never
// handed twice; block is empty, and may hold the memory of a block written before) and says whether more
// follow (More), these were the last (Done), or the write must stop (Stop).
using FrameBlocks = std::function<Produced(FrameStore& block)>;

// Writes the header and the frames of every block as they come, in one pass and in bounded
// memory: a few blocks are formatted ahead on worker threads while the next are read. Written
// the same way as WriteCsv, with the same bytes.
WriteResult WriteCsvStream(const QString& path, const FrameBlocks& nextBlock, const QStringList& names,
                           const TextForms& forms, const CsvOptions& options = {});

} // namespace corvane
