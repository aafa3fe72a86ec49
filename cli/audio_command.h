#pragma once

#include "calibration.h"
#include "text_forms.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace corvane {

// The options of corvane-decode for recorded passes:
//   --audio [--baud 1200|9600] [--start TIME] [--archive FILE] REC...
class AudioOptions {
public:
    // Adds the options to the parser, which must outlive this.
    explicit AudioOptions(QCommandLineParser& parser);

    bool isSet() const { return parser_.isSet(audio_); }
    int baud() const;
    std::optional<qint64> startMs() const; // --start, when given
    // After parsing: why the options make no command (with the recordings given); nothing when
    // they do. --baud and --start go with --audio, which takes none of the archive's or
    // sharing's runs but --archive FILE.
    std::optional<QString> usageError(const QStringList& recordings) const;

private:
    QCommandLineParser& parser_;
    const QCommandLineOption audio_;
    const QCommandLineOption baud_;
    const QCommandLineOption start_;
};

// What the audio command works with besides its options.
struct AudioRun {
    TextForms forms;
    QStringList channelNames;
    Calibrator calibrator;
    QString calibrationPath; // never a target
    QString archivePath;     // empty: no archive
};

// corvane-decode --audio REC...: decodes each recording into a log and its CSV beside it (and
// with an archive imports the log), one summary line a recording on out ("pass.ogg: 42 frames
// heard, 30 telemetry frames, 612.0 s of audio, 45.2 times real time; log pass.kss, CSV
// pass.csv; ...", with what the archive took), every failure a line on err. Returns 0 when every recording
// was decoded, 1 when one failed (the others are still decoded), 2 when the archive cannot be opened or Dire
// Wolf is not installed.
int RunAudioCommand(const AudioOptions& options, const AudioRun& run, const QStringList& recordings,
                    QTextStream& out, QTextStream& err);

} // namespace corvane
