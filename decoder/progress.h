#pragma once

#include <QString>

#include <functional>

namespace corvane {

// How often a long job reports how far it has come: often enough for a smooth progress line,
// rarely enough that a large log decodes at full speed.
constexpr int DefaultProgressIntervalMs = 20;

// How far a load has come: the file being read (bytes) or the CSV being written (frames).
struct LoadProgress {
    enum Phase { Reading, Writing };
    Phase phase = Reading;
    QString path;
    qint64 done = 0;
    qint64 total = 0;
};

// Told of the progress on the thread the job runs on; returns false to stop the job.
using ProgressReport = std::function<bool(const LoadProgress&)>;

} // namespace corvane
