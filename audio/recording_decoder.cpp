/*
 * Decodes a recording by piping its audio into several atest processes at once. DecodeRecording()
 * checks the program and the file, then has a Demodulation start one Run per profile and write
 * each the WAV header. It reads blocks, tracks the peak and feeds every run the same little-endian
 * samples, waiting on any run whose queue is too long. finish() closes the inputs and waits for
 * each exit, and frames() merges what the runs heard. A failure, or a stop asked by progress,
 * kills the runs left and sets the status and message in the shared result.
 */
#include "recording_decoder.h"

#include "file_names.h"
#include "heard_frames.h"
#include "sound_file.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <memory>

namespace corvane {

namespace {

constexpr int BlockFrames = 16384;
constexpr qint64 MaxQueuedBytes = 1 << 20; // per run: memory stays bounded however fast the file reads
constexpr int WaitMs = 50;
constexpr int SilentPeak = 1; // a 16-bit peak this low carries no signal

// One atest run: its process and what it printed.
struct Run {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    AtestOutput output;
    QString failure; // from errorOccurred

    explicit Run(int profile) : output(profile) {}
    // Reads all the run has printed so far; called inside every wait, so its output is read while
    // its input is being waited on.
    void drain() { output.feed(process->readAllStandardOutput()); }
    bool running() const { return process->state() != QProcess::NotRunning; }
};

class Demodulation {
public:
    // Keeps references to request and result, which must outlive it; total is the recording's
    // sample frames, given to the header and to progress.
    Demodulation(const DemodulationRequest& request, DecodedRecording& result, qint64 total)
        : request_(request), result_(result), total_(total) {}

    // Starts the runs and sends each the WAV header.
    bool start(const QString& program, int rate);
    bool feed(const std::vector<std::int16_t>& block);
    bool finish();
    void stop();
    std::vector<HeardFrame> frames();

private:
    bool fail(Run& run, const QString& what);
    bool report(qint64 done, qint64 total);

    const DemodulationRequest& request_;
    DecodedRecording& result_;
    // Runs are held by pointer: the errorOccurred handler captures a Run's address, which must
    // stay put as the vector grows.
    std::vector<std::unique_ptr<Run>> runs_;
    QByteArray bytes_;
    QElapsedTimer sinceReport_;
    qint64 total_;
    qint64 done_ = 0;
};

bool Demodulation::start(const QString& program, int rate) {
    const auto profiles = ProfilesFor(request_.baud, rate);
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        auto run = std::make_unique<Run>(int(i));
        Run* r = run.get();
        r->process->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(r->process.get(), &QProcess::errorOccurred,
                         [r](QProcess::ProcessError) { r->failure = r->process->errorString(); });
        r->process->start(program, AtestArguments(request_.baud, profiles[i], QStringLiteral("/dev/stdin")));
        // A run that cannot start fails the whole decode, and fail() stops the runs already
        // started.
        if (!r->process->waitForStarted()) return fail(*r, QStringLiteral("did not start"));
        // Each run gets the header for total_ frames at rate before any sample.
        r->process->write(MonoWavHeader(rate, total_));
        runs_.push_back(std::move(run));
    }
    sinceReport_.start();
    return true;
}

bool Demodulation::feed(const std::vector<std::int16_t>& block) {
    // Two bytes a sample, little-endian as WAV has it: 16384 samples become 32768 bytes.
    bytes_.resize(qsizetype(block.size()) * 2);
    qToLittleEndian<std::int16_t>(block.data(), qsizetype(block.size()), bytes_.data());
    for (auto& run : runs_) {
        run->process->write(bytes_);
        // While more than 1 MiB waits for a run, wait up to 50 ms at a time, reading its output
        // and reporting progress, so a slow run slows the reading instead of growing memory; a run
        // that ends meanwhile fails the decode.
        while (run->process->bytesToWrite() > MaxQueuedBytes) {
            run->process->waitForBytesWritten(WaitMs);
            run->drain();
            if (!run->running()) return fail(*run, QStringLiteral("ended before the end of the audio"));
            if (!report(done_, total_)) return false;
        }
        run->drain();
    }
    // done_ counts the sample frames every run has been fed, the unit progress is reported in.
    done_ += qint64(block.size());
    return report(done_, total_);
}

bool Demodulation::finish() {
    // All inputs are closed before any wait, so the runs finish side by side, not one after
    // another.
    for (auto& run : runs_)
        run->process->closeWriteChannel();
    for (auto& run : runs_) {
        while (run->running()) {
            run->process->waitForFinished(WaitMs);
            run->drain();
            if (!report(done_, total_)) return false;
        }
        run->drain();
        // finish() takes a last line without its line end and any open frame; a crash or a nonzero
        // exit fails the decode even when frames were heard.
        run->output.finish();
        if (run->process->exitStatus() != QProcess::NormalExit || run->process->exitCode() != 0)
            return fail(*run, QStringLiteral("failed (exit code %1)").arg(run->process->exitCode()));
    }
    return true;
}

// Kills each run still going and waits for it, so no process is left once the decode returns.
void Demodulation::stop() {
    for (auto& run : runs_) {
        if (!run->running()) continue;
        run->process->kill();
        run->process->waitForFinished();
    }
}

std::vector<HeardFrame> Demodulation::frames() {
    std::vector<HeardFrame> all;
    for (auto& run : runs_)
        for (HeardFrame& f : run->output.take())
            all.push_back(std::move(f));
    return MergeHeard(std::move(all));
}

bool Demodulation::fail(Run& run, const QString& what) {
    run.drain();
    run.output.finish();
    // The first failure sets the message; stop() then kills the other runs.
    result_.status = DecodedRecording::Failed;
    // What atest said says more than the pipe's error that its end gives.
    const QString why = run.output.lastWords().isEmpty() ? run.failure : run.output.lastWords();
    result_.error =
        QStringLiteral("Cannot decode %1: Dire Wolf's atest %2%3")
            .arg(ShownPath(request_.recording), what, why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    stop();
    return false;
}

bool Demodulation::report(qint64 done, qint64 total) {
    // With no callback, or within progressIntervalMs of the last report, the work goes on; a
    // callback returning false stops every run and marks the result Stopped.
    if (!request_.progress || sinceReport_.elapsed() < request_.progressIntervalMs) return true;
    sinceReport_.restart();
    if (request_.progress({LoadProgress::Reading, request_.recording, done, total})) return true;
    result_.status = DecodedRecording::Stopped;
    stop();
    return false;
}

DecodedRecording Failure(const QString& error) {
    DecodedRecording result;
    result.status = DecodedRecording::Failed;
    result.error = error;
    return result;
}

// Why the recording is refused before it is demodulated: cut short by what its header says, or
// at a rate the demodulator cannot take at the baud; empty when it is not.
QString Refusal(const SoundFile& file, const DemodulationRequest& request) {
    const QString shown = ShownPath(request.recording);
    if (file.cutShort())
        return QStringLiteral(
                   "Cannot read %1: it is cut short (it ends before the audio its header promises)")
            .arg(shown);
    const int rate = file.sampleRate(), baud = request.baud;
    if (rate < MinSampleRate || rate > MaxSampleRate)
        return QStringLiteral("Cannot decode %1: its sample rate of %2 Hz is outside 8000 to 192000 Hz")
            .arg(shown)
            .arg(rate);
    // G3RUH needs two samples a bit at least.
    if (rate < 2 * baud)
        return QStringLiteral("Cannot decode %1: %2 baud needs a sample rate of %3 Hz at least, it has %4 Hz")
            .arg(shown)
            .arg(baud)
            .arg(2 * baud)
            .arg(rate);
    return {};
}

// Why the audio read gives no frames to trust: it ended early, or it is silent; empty when not.
QString AfterTheAudio(const SoundFile& file, int peak, const QString& recording) {
    const QString shown = ShownPath(recording);
    // Checked only after the runs have finished: fewer frames read than the header gives, or a
    // read error, means the audio ended early.
    if (!file.error().isEmpty() || file.framesRead() < file.frames())
        return QStringLiteral("Cannot read %1: it is cut short (%2 of %3 s of audio read%4)")
            .arg(shown)
            .arg(double(file.framesRead()) / file.sampleRate(), 0, 'f', 1)
            .arg(file.seconds(), 0, 'f', 1)
            .arg(file.error().isEmpty() ? QString() : QStringLiteral(": ") + file.error());
    if (peak <= SilentPeak)
        return QStringLiteral("Cannot decode %1: it is silent (%2 s of audio without a signal)")
            .arg(shown)
            .arg(file.seconds(), 0, 'f', 1);
    return {};
}

} // namespace

QString FindAtest() {
    return QStandardPaths::findExecutable(QStringLiteral("atest"));
}

QString MissingDemodulator() {
    if (!FindAtest().isEmpty()) return {};
    return QStringLiteral("Cannot decode recordings: Dire Wolf's atest is not installed "
                          "(install the Debian package direwolf)");
}

DecodedRecording DecodeRecording(const DemodulationRequest& request) {
    const QString program = request.atest.isEmpty() ? FindAtest() : request.atest;
    if (program.isEmpty()) return Failure(MissingDemodulator());
    SoundFile file;
    if (const auto why = file.open(request.recording)) return Failure(*why);
    if (const QString why = Refusal(file, request); !why.isEmpty()) return Failure(why);
    DecodedRecording result;
    result.sampleRate = file.sampleRate();
    result.channels = file.channels();
    result.audioSeconds = file.seconds();
    QElapsedTimer clock;
    clock.start();
    Demodulation demodulation(request, result, file.frames());
    if (!demodulation.start(program, file.sampleRate())) return result;
    int peak = 0;
    for (;;) {
        // An empty block ends the reading, at the end of the audio or on an error; AfterTheAudio
        // tells the two apart.
        const auto& block = file.read(BlockFrames);
        if (block.empty()) break;
        // Peak over every sample fed; int(s) before std::abs, so -32768 gives 32768.
        for (const std::int16_t s : block)
            peak = std::max(peak, std::abs(int(s)));
        // On a failure or stop, Demodulation has already set the status and message in result.
        if (!demodulation.feed(block)) return result;
    }
    if (!demodulation.finish()) return result;
    // Counts the time until every run has ended, before the frames are merged.
    result.elapsedSeconds = double(clock.nsecsElapsed()) / 1e9;
    if (const QString why = AfterTheAudio(file, peak, request.recording); !why.isEmpty()) return Failure(why);
    result.frames = demodulation.frames();
    return result;
}

} // namespace corvane
