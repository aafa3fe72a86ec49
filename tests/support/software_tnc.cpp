#include "software_tnc.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

namespace corvane::testing {

namespace {

constexpr int PortAttempts = 3;
constexpr int StopTimeoutMs = 3000;

// What direwolf prints once its KISS port listens, when a client attaches, and when the port
// is taken.
constexpr char ReadyLine[] = "Ready to accept KISS TCP client application";
constexpr char AttachedLine[] = "Attached to KISS TCP client application";
constexpr char BindFailedLine[] = "Bind failed";

// A port that nothing listens on now. The kernel picks it from its ephemeral range, away from
// the TNC's default ports (8000, 8001), so that a station TNC running on this machine is left
// alone; the TNC listens on all addresses, so the port is checked on all of them.
quint16 FreePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::AnyIPv4, 0) ? probe.serverPort() : 0;
}

QByteArray Configuration(quint16 port) {
    return QByteArrayLiteral("# Receive only: audio from standard input, transmit into nothing.\n"
                             "ADEVICE stdin null\n"
                             "ACHANNELS 1\n"
                             "ARATE 48000\n"
                             "MODEM 1200\n"
                             "# A frame comes through as sent or not at all: no repair of bad bits.\n"
                             "FIX_BITS 0\n"
                             "AGWPORT 0\n"
                             "KISSPORT ") +
           QByteArray::number(port) + '\n';
}

} // namespace

SoftwareTnc::SoftwareTnc() {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { collectOutput(); });
}

SoftwareTnc::~SoftwareTnc() {
    stop();
}

QString SoftwareTnc::program() {
    return QStandardPaths::findExecutable(QStringLiteral("direwolf"));
}

QString SoftwareTnc::missingReason() {
    if (!program().isEmpty()) return {};
    return QStringLiteral("direwolf is not installed (Debian package direwolf): no software TNC for the live "
                          "tests. Set CORVANE_REQUIRE_TNC=1 to make this a failure.");
}

bool SoftwareTnc::required() {
    return qEnvironmentVariableIntValue("CORVANE_REQUIRE_TNC") == 1;
}

bool SoftwareTnc::start(int timeoutMs) {
    if (program().isEmpty()) return fail(missingReason());
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) return fail(QStringLiteral("no temporary folder: ") + dir_->errorString());
    // Another program may take the free port before the TNC binds it; then try another.
    for (int attempt = 0; attempt < PortAttempts; ++attempt) {
        const quint16 port = FreePort();
        if (port == 0) return fail(QStringLiteral("no free TCP port"));
        if (startOn(port, timeoutMs)) return true;
        if (!output_.contains(BindFailedLine)) return false;
    }
    return false;
}

bool SoftwareTnc::startOn(quint16 port, int timeoutMs) {
    stop();
    output_.clear();
    port_ = port;
    const QString conf = dir_->filePath(QStringLiteral("direwolf.conf"));
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly) || file.write(Configuration(port)) < 0 || !file.flush())
        return fail(QStringLiteral("cannot write ") + conf);
    file.close();
    process_.setWorkingDirectory(dir_->path());
    // -t 0: no colour escapes in the output; -q d: no APRS interpretation of each frame.
    process_.start(program(), {QStringLiteral("-c"), conf, QStringLiteral("-t"), QStringLiteral("0"),
                               QStringLiteral("-q"), QStringLiteral("d")});
    if (!process_.waitForStarted(timeoutMs))
        return fail(QStringLiteral("direwolf did not start: ") + process_.errorString());
    const QByteArray ready = ReadyLine + QByteArrayLiteral(" 0 on port ") + QByteArray::number(port);
    const bool settled = QTest::qWaitFor(
        [&] { return output_.contains(ready) || output_.contains(BindFailedLine) || !running(); }, timeoutMs);
    if (output_.contains(ready)) return true;
    QString why;
    if (!settled)
        why = QStringLiteral("direwolf's KISS port %1 did not open within %2 ms").arg(port).arg(timeoutMs);
    else if (output_.contains(BindFailedLine))
        why = QStringLiteral("direwolf could not bind KISS port %1").arg(port);
    else
        why = QStringLiteral("direwolf ended at start with exit code %1").arg(process_.exitCode());
    fail(why);
    stop();
    return false;
}

bool SoftwareTnc::running() const {
    return process_.state() != QProcess::NotRunning;
}

bool SoftwareTnc::waitForClients(int count, int timeoutMs) {
    if (QTest::qWaitFor([&] { return countLines(AttachedLine) >= count || !running(); }, timeoutMs) &&
        countLines(AttachedLine) >= count)
        return true;
    return fail(QStringLiteral("%1 of %2 KISS clients attached to direwolf within %3 ms")
                    .arg(countLines(AttachedLine))
                    .arg(count)
                    .arg(timeoutMs));
}

void SoftwareTnc::play(const QByteArray& audio) {
    process_.write(audio);
}

void SoftwareTnc::endAudio() {
    process_.closeWriteChannel();
}

bool SoftwareTnc::waitForExit(int timeoutMs) {
    const bool exited = QTest::qWaitFor([&] { return !running(); }, timeoutMs);
    collectOutput();
    if (exited) return true;
    return fail(QStringLiteral("direwolf still ran %1 ms after the end of the audio").arg(timeoutMs));
}

void SoftwareTnc::stop() {
    if (!running()) return;
    // SIGTERM ends direwolf at once; it holds nothing that needs saving.
    process_.terminate();
    if (!process_.waitForFinished(StopTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(StopTimeoutMs);
    }
    collectOutput();
}

int SoftwareTnc::decodedFrames() const {
    // "[0.3] N0CALL>APRS:..." : channel and decoder that heard the frame, then the frame.
    static const QRegularExpression decoded(QStringLiteral("^\\[\\d+(\\.\\d+)?\\] "),
                                            QRegularExpression::MultilineOption);
    int count = 0;
    for (auto it = decoded.globalMatch(output()); it.hasNext(); it.next())
        ++count;
    return count;
}

void SoftwareTnc::collectOutput() {
    output_ += process_.readAllStandardOutput();
}

int SoftwareTnc::countLines(const char* beginning) const {
    return int(output_.count(beginning));
}

bool SoftwareTnc::fail(const QString& why) {
    error_ = why + QStringLiteral("\n--- direwolf printed:\n") + output();
    return false;
}

} // namespace corvane::testing
