#pragma once

#include "archive_reader.h"
#include "csv_writer.h"
#include "report_file.h"
#include "text_forms.h"

#include <QStringList>

#include <vector>

namespace corvane {

struct ExportRequest {
    QString csv;              // the CSV to write
    QStringList channelNames; // the header's 78 names, as the rows show them
    Calibrator calibrator;    // the coefficients the values are computed with
    SatelliteTimeRange range;
    // Besides the archive and its companion files, files the CSV must never replace (the
    // calibration file in use).
    std::vector<ProtectedFile> protectedFiles;
    ProgressReport progress; // frames written of all (phase Writing, path the CSV); false stops
    int progressIntervalMs = DefaultProgressIntervalMs;
    // One more column, Observers: the network's stations that heard each frame, the earliest
    // first, separated by blanks ("network" for the database's export, which names none).
    bool observers = false;
};

struct ExportResult {
    enum Status {
        Done,
        CannotRead,  // the archive failed: no CSV written
        CannotWrite, // the CSV could not be written
        Stopped,     // stopped by the progress report: nothing written
    };
    Status status = Done;
    QString error; // names the file and what failed
    qint64 frames = 0;
    // The channels whose values came out beyond what a number holds (the CSV has inf there), for
    // the caller to say, as the conversion of a log says them (NonFiniteWarnings).
    NonFiniteValues nonFinite;
};

// Writes the CSV of the archive's frames of a period, ordered by satellite time (equal times in
// the order first stored): byte for byte the CSV that converting one log holding those frames
// in that order gives. Written as every output is: whole or not at all, never through a link
// nor over the archive, a file SQLite keeps beside it or a protected file. Written under the
// CSV's lock, and, where the target is a log, under that of the log's CSV: the CSV or the log of
// a recording (or a conversion) under way is refused, naming the process. Streams in blocks, so its
// memory does not grow with the archive. Runs on the archive's thread.
ExportResult ExportCsv(Archive& archive, const TextForms& forms, const ExportRequest& request);

} // namespace corvane
