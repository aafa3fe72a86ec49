#pragma once

#include "atest_output.h"
#include "progress.h"

#include <QString>

#include <vector>

namespace corvane {

constexpr int MinSampleRate = 8000;
constexpr int MaxSampleRate = 192000;

// What the demodulation of a recording needs. Named apart from the live recording's
// RecordingRequest: one name for both types gave the programs that link both one destructor for
// the two.
struct DemodulationRequest {
    QString recording;
    int baud = 1200;         // 1200: AFSK 1200/2200 Hz; 9600: G3RUH
    ProgressReport progress; // sample frames of the audio fed to the demodulator; false stops it
    int progressIntervalMs = DefaultProgressIntervalMs;
    QString atest; // the demodulator's program; empty: atest from the PATH
};

struct DecodedRecording {
    enum Status { Done, Failed, Stopped };
    Status status = Done;
    QString error;                  // names the recording and what failed
    std::vector<HeardFrame> frames; // each transmission once, in the order heard
    double audioSeconds = 0;
    double elapsedSeconds = 0; // the time the demodulation took
    int sampleRate = 0;
    int channels = 0;
};

// atest from Dire Wolf on the PATH; empty when it is not installed.
QString FindAtest();
// Why recordings cannot be decoded here (atest is missing, naming the package), or empty.
QString MissingDemodulator();

// Hears the frames of a recording: streams its first channel as 16-bit mono WAV into several
// atest runs at once (ProfilesFor), each on standard input, reading what they print as it
// comes, and merges what they heard. Memory stays bounded whatever the length. A recording that
// is no audio, is cut short, is silent or has a sample rate the demodulator cannot take fails
// with one message naming it. Runs on any thread; progress is reported on it.
DecodedRecording DecodeRecording(const DemodulationRequest& request);

} // namespace corvane
