#pragma once

#include "stream_sink.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

class QTcpSocket;

namespace corvane {

// The port that the common sound-card TNCs serve KISS over TCP on.
constexpr quint16 DefaultTncPort = 8001;

// Where a TNC serves KISS over TCP: a host name or an IPv4 or IPv6 address, and a port.
struct TncAddress {
    QString host; // without brackets: "127.0.0.1", "::1", "radio.local"
    quint16 port = DefaultTncPort;

    // "127.0.0.1:8001", "[::1]:8001"
    QString text() const;
};

// True for an IPv4 address (four decimal parts from 0 to 255, "127.0.0.1"), an IPv6 address
// without brackets ("::1") or a host name as RFC 1123 has them (labels of letters, digits and
// "-" that neither begin nor end with "-", at most 63 characters a label and 253 in all; a name
// of digits and dots alone must be an IPv4 address). Nothing is looked up: a text that is none
// of these never reaches a resolver.
bool IsTncHost(const QString& host);

// A port: 1 to 65535 in plain digits (no sign, no blanks); nothing otherwise.
std::optional<quint16> ParseTncPort(QStringView text);

// Reads "HOST:PORT" ("127.0.0.1:8001", "[::1]:8001", "radio.local:8001"): a host as IsTncHost
// takes it (an IPv6 address in brackets) and a port as ParseTncPort does. On a bad text returns
// nothing and says why in *error, before any lookup.
std::optional<TncAddress> ParseTncAddress(const QString& text, QString* error);

// How long the link waits. Tests make these short.
struct LinkTiming {
    int firstRetryMs = 1000;         // after a connection is refused or ends
    int maxRetryMs = 10000;          // each further failure doubles the wait, up to this
    int connectTimeoutMs = 10000;    // a host that does not answer counts as a failure
    int readChunkBytes = 256 * 1024; // read from the connection at most this much at a time
};

struct LinkStatus {
    enum State {
        Stopped,    // not started, or stopped
        Connecting, // a connection is being made
        Connected,  // frames may come
        Waiting,    // the last attempt failed or the connection ended: retrying after retryMs
    };
    State state = Stopped;
    QString reason;   // Waiting: "connection refused", "connection closed", ...
    int retryMs = 0;  // Waiting: until the next attempt (a window may count it down)
    int failures = 0; // Waiting: attempts failed in a row since the start or the last connection
};

// "connecting", "connected", "connection closed, retrying in 4 s", "stopped".
QString LinkStatusText(const LinkStatus& status);

// A client of a TNC's KISS TCP port that stays connected: it hands every byte it receives to
// the sink, one stream a connection, and when a connection is refused or ends it waits and
// tries again, for ever: first after firstRetryMs, then twice as long each time up to
// maxRetryMs, and after firstRetryMs again once a connection was made. It lives on the event
// loop and never blocks. The sink must outlive the link.
class TncLink final : public QObject {
    Q_OBJECT

public:
    explicit TncLink(StreamSink& sink, const LinkTiming& timing = {}, QObject* parent = nullptr);
    ~TncLink() override;
    TncLink(const TncLink&) = delete;
    TncLink& operator=(const TncLink&) = delete;

    // Starts connecting to address (stopping a link that runs).
    void start(const TncAddress& address);
    // Hands the sink what was already received, ends the stream and closes the connection.
    void stop();

    bool isRunning() const { return status_.state != LinkStatus::Stopped; }
    const LinkStatus& status() const { return status_; }
    const TncAddress& address() const { return address_; }

signals:
    // Every change of state, each wait included (a refused attempt repeated every 10 s is a new
    // wait each time, with its delay and the failures so far); a program that prints a line a
    // change tells the waits apart by their reason.
    void statusChanged(const corvane::LinkStatus& status);
    // The sink could not keep bytes: the link has stopped.
    void sinkFailed();

private:
    void connectNow();
    void connected();
    void readAvailable();
    void sinkGaveUp();
    void socketError(QAbstractSocket::SocketError error);
    void connectionEnded(const QString& reason);
    bool drain();
    void dropSocket();
    void setStatus(LinkStatus::State state, const QString& reason = {}, int retryMs = 0, int failures = 0);

    StreamSink& sink_;
    const LinkTiming timing_;
    TncAddress address_;
    QTcpSocket* socket_ = nullptr; // one for each attempt
    bool streaming_ = false;       // the sink has a stream open
    int nextRetryMs_;
    int failures_ = 0; // attempts failed in a row
    QTimer retryTimer_;
    QTimer connectTimer_;
    LinkStatus status_;
    std::vector<std::uint8_t> chunk_;
};

} // namespace corvane
