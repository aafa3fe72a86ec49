#pragma once

// A KISS TCP server that a test scripts, standing in for a TNC: it sends bytes whole, in pieces or
// cut at every place, closes or resets the connection mid-frame, refuses connections and listens
// again on the same port. It lives on the test's event loop: every wait runs the loop, so a client
// on the same thread keeps working, and between two pieces the client gets to read the first.
//
//     KissTcpServer server;
//     ASSERT_TRUE(server.listen()) << server.error();
//     client.connectTo(server.hostPort());
//     using namespace script;
//     ASSERT_TRUE(server.run({AwaitClient(), SendPieces(EverySplit(kiss)), Close()})) << server.error();

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>

#include <vector>

class QTcpSocket;

namespace corvane::testing {

using Pieces = std::vector<QByteArray>;

// One step of a server script.
struct ServerStep {
    enum class Kind {
        AwaitClient, // take the next client that connects, waiting for it
        Send,        // write the pieces, one after the other
        Close,       // close the client's connection after what was sent (FIN)
        Reset,       // drop the client's connection at once (RST)
        AwaitClose,  // wait until the client has closed its end
        Refuse,      // stop listening: new connections are refused
        Restart,     // listen again on the same port
        Pause,       // let the event loop run for ms
    };
    Kind kind;
    Pieces pieces = {};
    int ms = 0;
};
using ServerScript = std::vector<ServerStep>;

// Steps by name, for tables: `using namespace corvane::testing::script;`.
namespace script {
inline ServerStep AwaitClient() {
    return {ServerStep::Kind::AwaitClient};
}
inline ServerStep Send(QByteArray bytes) {
    return {ServerStep::Kind::Send, {std::move(bytes)}};
}
inline ServerStep SendPieces(Pieces pieces) {
    return {ServerStep::Kind::Send, std::move(pieces)};
}
inline ServerStep Close() {
    return {ServerStep::Kind::Close};
}
inline ServerStep Reset() {
    return {ServerStep::Kind::Reset};
}
inline ServerStep AwaitClose() {
    return {ServerStep::Kind::AwaitClose};
}
inline ServerStep Refuse() {
    return {ServerStep::Kind::Refuse};
}
inline ServerStep Restart() {
    return {ServerStep::Kind::Restart};
}
inline ServerStep Pause(int ms) {
    return {ServerStep::Kind::Pause, {}, ms};
}
} // namespace script

// bytes cut before each offset in cuts (ascending, 0 < cut < size).
Pieces SplitAt(const QByteArray& bytes, const std::vector<qsizetype>& cuts);
// One piece for each byte.
Pieces Bytewise(const QByteArray& bytes);
// The bytes size - 1 times, each time cut in two at the next place: a client that deframes
// correctly gets size - 1 copies of every frame in them.
Pieces EverySplit(const QByteArray& bytes);
// count bytes of line noise, any values, FEND and FESC among them; the same for the same seed.
QByteArray Garbage(int count, std::uint32_t seed);

class KissTcpServer {
public:
    static constexpr int DefaultTimeoutMs = 10000;
    static constexpr int DefaultPaceMs = 5;

    // Listens on address: QHostAddress::LocalHost (127.0.0.1) or QHostAddress::LocalHostIPv6.
    explicit KissTcpServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    ~KissTcpServer();
    KissTcpServer(const KissTcpServer&) = delete;
    KissTcpServer& operator=(const KissTcpServer&) = delete;

    // Starts listening; port 0 takes a free one. False with error() when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return port_; }
    QHostAddress address() const { return address_; }
    // "127.0.0.1:40123" or "[::1]:40123", as a client is told where to connect.
    QString hostPort() const;
    bool isListening() const { return server_.isListening(); }

    // Runs the steps in order. False at the first step that fails (no client within the
    // timeout, no client to send to, the port taken on restart), with error() saying which.
    bool run(const ServerScript& steps);
    bool step(const ServerStep& step);

    // Time allowed to each waiting step, and between two pieces for the client to read.
    void setTimeout(int ms) { timeoutMs_ = ms; }
    void setPace(int ms) { paceMs_ = ms; }

    // Connections accepted so far, and whether the current client's is still open.
    int accepted() const { return accepted_; }
    bool clientConnected() const;
    // Everything the clients sent, in order.
    QByteArray received() const { return received_; }
    QString error() const { return error_; }

private:
    void takeConnections();
    bool awaitClient();
    bool send(const Pieces& pieces);
    bool closeClient(bool reset);
    bool awaitClose();
    bool restart();
    bool fail(const QString& why);

    QHostAddress address_;
    quint16 port_ = 0;
    QTcpServer server_;
    QList<QTcpSocket*> waiting_; // accepted, not yet taken by AwaitClient
    QTcpSocket* client_ = nullptr;
    int accepted_ = 0;
    int timeoutMs_ = DefaultTimeoutMs;
    int paceMs_ = DefaultPaceMs;
    QByteArray received_;
    QString error_;
};

} // namespace corvane::testing
