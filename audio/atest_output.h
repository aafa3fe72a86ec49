#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

namespace corvane {

// A frame the demodulator heard: its AX.25 bytes (without the frame check sequence) and where
// in the audio its end was heard.
struct HeardFrame {
    QByteArray bytes;
    qint64 offsetMs = 0;
    int profile = 0; // which of the demodulator runs heard it
};

// One way of running Dire Wolf's demodulator on the audio.
struct DemodulatorProfile {
    QString name;          // for the benchmark's table: "D", "E"
    QStringList arguments; // atest's options besides -B and -h
};

// The runs a recording gets at baud (1200: AFSK 1200/2200 Hz; 9600: G3RUH) and sampleRate: each
// hears some frames the others miss, and each takes a core of its own.
std::vector<DemodulatorProfile> ProfilesFor(int baud, int sampleRate);

// atest's arguments for one run on the WAV file at input ("/dev/stdin" for a pipe).
QStringList AtestArguments(int baud, const DemodulatorProfile& profile, const QString& input);

// Reads atest -h's output as it comes: a "DECODED[n] M:SS.sss" line for each frame (minutes may
// pass 59), then the frame's bytes as a hex dump ("  000:  a8 8a ...") between lines of dashes.
// Colour escapes are skipped.
class AtestOutput {
public:
    explicit AtestOutput(int profile) : profile_(profile) {}

    void feed(const QByteArray& bytes);
    void finish(); // the end of the output: a last line without its line end counts too
    // Frames read so far, taken away.
    std::vector<HeardFrame> take();
    // The last lines atest printed that were no frame: the reason when it fails.
    QString lastWords() const;

private:
    void line(QByteArray text);
    void endFrame();

    int profile_;
    QByteArray partial_;
    std::vector<HeardFrame> frames_;
    HeardFrame current_;
    bool inFrame_ = false; // after a DECODED line
    int dashLines_ = 0;    // of the current frame's dump
    QList<QByteArray> tail_;
};

} // namespace corvane
