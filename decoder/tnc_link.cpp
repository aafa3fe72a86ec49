#include "tnc_link.h"

#include <QHostAddress>
#include <QSignalBlocker>
#include <QTcpSocket>

#include <algorithm>

namespace corvane {

QString TncAddress::text() const {
    const QString shown = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

namespace {

std::optional<TncAddress> Invalid(QString* error, const QString& why) {
    if (error) *error = why;
    return std::nullopt;
}

QString DelayText(int ms) {
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

} // namespace

namespace {

// Only the digits 0 to 9, at least one and at most most.
bool PlainDigits(QStringView text, qsizetype most) {
    if (text.isEmpty() || text.size() > most) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits and dots alone: meant as an IPv4 address, and never a name.
bool LooksNumeric(QStringView host) {
    return !host.isEmpty() && std::all_of(host.begin(), host.end(),
                                          [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
}

// Four decimal parts from 0 to 255, without leading zeros (which some systems read as octal).
bool IsIpv4(QStringView host) {
    const QList<QStringView> parts = host.split(u'.');
    if (parts.size() != 4) return false;
    return std::all_of(parts.begin(), parts.end(), [](QStringView part) {
        return PlainDigits(part, 3) && (part.size() == 1 || part.front() != u'0') && part.toInt() <= 255;
    });
}

// A number as the system's address parser reads one part of an IPv4 address: decimal, octal
// (a leading 0) or hexadecimal (0x).
bool IsAddressNumber(QStringView part) {
    if (part.startsWith(u"0x", Qt::CaseInsensitive))
        return std::all_of(part.begin() + 2, part.end(), [](QChar c) {
            return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
        });
    return PlainDigits(part, part.size());
}

// Text the system would take as an IPv4 address in one of its other forms, "0x7f.1",
// "0x7f000001", "017700000001": every part a number. A host name never looks so (its last label
// is never a number), and only four decimal parts are an address here.
bool IsOtherIpv4Form(QStringView host) {
    const QList<QStringView> parts = host.split(u'.');
    return parts.size() <= 4 && std::all_of(parts.begin(), parts.end(), IsAddressNumber);
}

bool IsIpv6(const QString& host) {
    return host.contains(u':') && QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
}

// RFC 1123: labels of letters, digits and "-", neither beginning nor ending with "-", 1 to 63
// characters each, 253 in all.
bool IsHostName(QStringView host) {
    if (host.isEmpty() || host.size() > 253 || LooksNumeric(host) || IsOtherIpv4Form(host)) return false;
    const QList<QStringView> labels = host.split(u'.');
    return std::all_of(labels.begin(), labels.end(), [](QStringView label) {
        if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        return std::all_of(label.begin(), label.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                   c == u'-';
        });
    });
}

} // namespace

bool IsTncHost(const QString& host) {
    return IsIpv4(host) || IsIpv6(host) || IsHostName(host);
}

std::optional<quint16> ParseTncPort(QStringView text) {
    if (!PlainDigits(text, 5)) return std::nullopt;
    const int number = text.toInt();
    if (number < 1 || number > 65535) return std::nullopt;
    return quint16(number);
}

std::optional<TncAddress> ParseTncAddress(const QString& text, QString* error) {
    QString host, port;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0 || text.mid(close + 1, 1) != QLatin1String(":"))
            return Invalid(error, QStringLiteral("write an IPv6 address as [ADDRESS]:PORT, e.g. [::1]:8001"));
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
        if (!IsIpv6(host)) return Invalid(error, QStringLiteral("%1 is not an IPv6 address").arg(host));
    } else {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon < 0) return Invalid(error, QStringLiteral("give HOST:PORT, e.g. 127.0.0.1:8001"));
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return Invalid(error, QStringLiteral("write an IPv6 address in brackets, e.g. [::1]:8001"));
        if (host.isEmpty()) return Invalid(error, QStringLiteral("no host before the port"));
        if ((LooksNumeric(host) || IsOtherIpv4Form(host)) && !IsIpv4(host))
            return Invalid(
                error, QStringLiteral("%1 is not an IPv4 address: four numbers from 0 to 255, e.g. 127.0.0.1")
                           .arg(host));
        if (!IsTncHost(host))
            return Invalid(error, QStringLiteral("%1 is neither a host name nor an address").arg(host));
    }
    const auto number = ParseTncPort(port);
    if (!number) return Invalid(error, QStringLiteral("the port must be a number from 1 to 65535"));
    return TncAddress{host, *number};
}

QString LinkStatusText(const LinkStatus& status) {
    switch (status.state) {
    case LinkStatus::Stopped:
        return QStringLiteral("stopped");
    case LinkStatus::Connecting:
        return QStringLiteral("connecting");
    case LinkStatus::Connected:
        return QStringLiteral("connected");
    case LinkStatus::Waiting:
        return QStringLiteral("%1, retrying in %2").arg(status.reason, DelayText(status.retryMs));
    }
    return {};
}

TncLink::TncLink(StreamSink& sink, const LinkTiming& timing, QObject* parent)
    : QObject(parent), sink_(sink), timing_(timing), nextRetryMs_(timing.firstRetryMs),
      chunk_(std::size_t(std::max(timing.readChunkBytes, 1))) {
    retryTimer_.setSingleShot(true);
    connectTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &TncLink::connectNow);
    connect(&connectTimer_, &QTimer::timeout, this,
            [this] { connectionEnded(QStringLiteral("no answer from %1").arg(address_.text())); });
}

TncLink::~TncLink() {
    const QSignalBlocker quiet(this); // whoever listens may be half gone
    stop();
}

void TncLink::start(const TncAddress& address) {
    stop();
    address_ = address;
    nextRetryMs_ = timing_.firstRetryMs;
    failures_ = 0;
    connectNow();
}

void TncLink::stop() {
    retryTimer_.stop();
    connectTimer_.stop();
    if (streaming_) {
        // What the system has already received is taken in too, without waiting for more.
        QObject::disconnect(socket_, nullptr, this, nullptr);
        socket_->waitForReadyRead(0);
        drain();
        streaming_ = false;
        sink_.streamEnded();
    }
    dropSocket();
    if (status_.state != LinkStatus::Stopped) setStatus(LinkStatus::Stopped);
}

void TncLink::connectNow() {
    dropSocket();
    socket_ = new QTcpSocket(this);
    // Qt holds no more than one chunk; the rest waits in the system until it is read.
    socket_->setReadBufferSize(qint64(chunk_.size()));
    connect(socket_, &QTcpSocket::connected, this, &TncLink::connected);
    connect(socket_, &QTcpSocket::readyRead, this, &TncLink::readAvailable);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TncLink::socketError);
    connect(socket_, &QTcpSocket::disconnected, this,
            [this] { connectionEnded(QStringLiteral("connection closed")); });
    setStatus(LinkStatus::Connecting);
    connectTimer_.start(timing_.connectTimeoutMs);
    socket_->connectToHost(address_.host, address_.port);
}

void TncLink::connected() {
    connectTimer_.stop();
    nextRetryMs_ = timing_.firstRetryMs;
    failures_ = 0;
    streaming_ = true;
    sink_.streamStarted();
    setStatus(LinkStatus::Connected);
}

void TncLink::readAvailable() {
    if (streaming_ && !drain()) sinkGaveUp();
}

// The sink could not keep what came: the link stops without another word to it.
void TncLink::sinkGaveUp() {
    streaming_ = false;
    retryTimer_.stop();
    connectTimer_.stop();
    dropSocket();
    setStatus(LinkStatus::Stopped);
    emit sinkFailed();
}

// Hands everything that Qt has read to the sink, a chunk at a time.
bool TncLink::drain() {
    while (socket_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(reinterpret_cast<char*>(chunk_.data()), qint64(chunk_.size()));
        if (n <= 0) break;
        if (!sink_.streamData(chunk_.data(), std::size_t(n))) return false;
    }
    return true;
}

void TncLink::socketError(QAbstractSocket::SocketError error) {
    const bool wasConnected = status_.state == LinkStatus::Connected;
    QString reason;
    if (error == QAbstractSocket::RemoteHostClosedError)
        reason = QStringLiteral("connection closed");
    else if (error == QAbstractSocket::ConnectionRefusedError)
        reason = QStringLiteral("connection refused");
    else if (error == QAbstractSocket::HostNotFoundError)
        reason = QStringLiteral("host %1 not found").arg(address_.host);
    else if (wasConnected)
        reason = QStringLiteral("connection lost (%1)").arg(socket_->errorString());
    else
        reason = QStringLiteral("cannot connect (%1)").arg(socket_->errorString());
    connectionEnded(reason);
}

void TncLink::connectionEnded(const QString& reason) {
    if (status_.state != LinkStatus::Connecting && status_.state != LinkStatus::Connected) return;
    connectTimer_.stop();
    if (streaming_) {
        // Qt has read everything up to the end of the connection; the sink gets it all first.
        if (!drain()) {
            sinkGaveUp();
            return;
        }
        streaming_ = false;
        sink_.streamEnded();
    }
    dropSocket();
    const int wait = nextRetryMs_;
    nextRetryMs_ = std::min(wait * 2, std::max(timing_.maxRetryMs, timing_.firstRetryMs));
    retryTimer_.start(wait);
    setStatus(LinkStatus::Waiting, reason, wait, ++failures_);
}

void TncLink::dropSocket() {
    if (!socket_) return;
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
    socket_->deleteLater(); // it may be inside one of its own signals
    socket_ = nullptr;
}

void TncLink::setStatus(LinkStatus::State state, const QString& reason, int retryMs, int failures) {
    status_ = LinkStatus{state, reason, retryMs, failures};
    emit statusChanged(status_);
}

} // namespace corvane
