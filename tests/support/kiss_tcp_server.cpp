/*
 * Runs scripted KISS server steps, and provides helpers that cut bytes into pieces. Accepted
 * sockets queue in waiting_ until an AwaitClient step takes the oldest one as client_. Every later
 * Send, Close, Reset or AwaitClose step acts on that one socket. Each waiting step runs the event
 * loop through QTest, bounded by timeoutMs_. Any failure goes through fail(), which keeps the
 * reason in error_ and makes run() stop.
 */
#include "kiss_tcp_server.h"

#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

namespace corvane::testing {

// Each cut ends one piece and starts the next, so SplitAt("abcd", {1, 3}) gives "a", "bc" and "d";
// with no cuts the whole input comes back as one piece.
Pieces SplitAt(const QByteArray& bytes, const std::vector<qsizetype>& cuts) {
    Pieces pieces;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        pieces.push_back(bytes.mid(from, cut - from));
        from = cut;
    }
    pieces.push_back(bytes.mid(from));
    return pieces;
}

Pieces Bytewise(const QByteArray& bytes) {
    Pieces pieces;
    for (const char c : bytes)
        pieces.emplace_back(1, c);
    return pieces;
}

// Each pass yields a pair that joins back to the whole input, so n bytes give 2 × (n − 1) pieces;
// an input of zero or one byte gives no pieces at all.
Pieces EverySplit(const QByteArray& bytes) {
    Pieces pieces;
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
        pieces.push_back(bytes.left(cut));
        pieces.push_back(bytes.mid(cut));
    }
    return pieces;
}

QByteArray Garbage(int count, std::uint32_t seed) {
    QByteArray bytes;
    std::uint32_t x = seed;
    for (int i = 0; i < count; ++i) {
        // Only the top byte of the state is kept: for seed 1 the state becomes 1015568748, whose
        // top byte is 0x3c, the first byte of Garbage(6, 1).
        x = x * 1664525u + 1013904223u; // a linear congruential generator: the same bytes everywhere
        bytes.append(char(x >> 24));
    }
    return bytes;
}

KissTcpServer::KissTcpServer(const QHostAddress& address) : address_(address) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { takeConnections(); });
}

KissTcpServer::~KissTcpServer() {
    server_.close();
    // Sockets from nextPendingConnection are children of server_, so this reaches every accepted
    // connection, taken or still waiting, and aborts it before server_ is destroyed.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        socket->abort();
}

bool KissTcpServer::listen(quint16 port) {
    if (!server_.listen(address_, port))
        return fail(QStringLiteral("cannot listen on %1 port %2: %3")
                        .arg(address_.toString())
                        .arg(port)
                        .arg(server_.errorString()));
    // With port 0 the system picks the port; keeping it here is what lets restart() listen on the
    // same one.
    port_ = server_.serverPort();
    return true;
}

QString KissTcpServer::hostPort() const {
    const QString host = address_.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address_.toString())
                             : address_.toString();
    return host + QLatin1Char(':') + QString::number(port_);
}

bool KissTcpServer::run(const ServerScript& steps) {
    for (const ServerStep& s : steps)
        if (!step(s)) return false;
    return true;
}

bool KissTcpServer::step(const ServerStep& s) {
    switch (s.kind) {
    case ServerStep::Kind::AwaitClient:
        return awaitClient();
    case ServerStep::Kind::Send:
        return send(s.pieces);
    case ServerStep::Kind::Close:
        return closeClient(false);
    case ServerStep::Kind::Reset:
        return closeClient(true);
    case ServerStep::Kind::AwaitClose:
        return awaitClose();
    case ServerStep::Kind::Refuse:
        server_.close();
        return true;
    case ServerStep::Kind::Restart:
        return restart();
    case ServerStep::Kind::Pause:
        QTest::qWait(s.ms);
        return true;
    }
    // Reached only for a kind value outside the enumerators, since every listed case returns.
    return fail(QStringLiteral("unknown step"));
}

bool KissTcpServer::clientConnected() const {
    return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

void KissTcpServer::takeConnections() {
    while (server_.hasPendingConnections()) {
        QTcpSocket* socket = server_.nextPendingConnection();
        // Counted on arrival, taken or not, so two clients that connect give accepted() == 2 even
        // if only one is ever taken.
        ++accepted_;
        // Bytes from every accepted socket land in received_ in the order they arrive, whichever
        // socket is client_.
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { received_ += socket->readAll(); });
        waiting_.append(socket);
    }
}

bool KissTcpServer::awaitClient() {
    if (!QTest::qWaitFor([&] { return !waiting_.isEmpty(); }, timeoutMs_))
        return fail(QStringLiteral("no client connected to %1 within %2 ms").arg(hostPort()).arg(timeoutMs_));
    // Oldest connection first; a previous client_ is replaced without being closed.
    client_ = waiting_.takeFirst();
    return true;
}

// Each piece goes out on its own: written through to the kernel, then the event loop runs for
// the pace, so that a client reads it before the next piece is written.
bool KissTcpServer::send(const Pieces& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Checked before each piece, so a client that goes away mid-script fails on the next
        // piece, with that piece's number in the error.
        if (!clientConnected())
            return fail(QStringLiteral("no client connection to send to (piece %1 of %2)")
                            .arg(i + 1)
                            .arg(pieces.size()));
        client_->write(pieces[i]);
        client_->flush();
        // A lost connection also ends the wait; the check above then reports it on the next piece.
        if (!QTest::qWaitFor([&] { return client_->bytesToWrite() == 0 || !clientConnected(); }, timeoutMs_))
            return fail(QStringLiteral("the client did not take piece %1 of %2 within %3 ms")
                            .arg(i + 1)
                            .arg(pieces.size())
                            .arg(timeoutMs_));
        if (i + 1 < pieces.size()) QTest::qWait(paceMs_);
    }
    return true;
}

bool KissTcpServer::closeClient(bool reset) {
    if (!client_) return fail(QStringLiteral("no client connection to close"));
    if (reset) {
        // Linger for no time: closing the socket sends RST instead of FIN.
        const linger now = {1, 0};
        ::setsockopt(int(client_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        // abort() closes the socket at once, so the zero linger set above takes effect.
        client_->abort();
    } else {
        // Pending bytes are written before the FIN; client_ stays set, so an AwaitClose step can
        // follow.
        client_->disconnectFromHost();
    }
    return true;
}

bool KissTcpServer::awaitClose() {
    if (!client_) return fail(QStringLiteral("no client connection to wait on"));
    if (!QTest::qWaitFor([&] { return client_->state() == QAbstractSocket::UnconnectedState; }, timeoutMs_))
        return fail(QStringLiteral("the client kept its connection open for %1 ms").arg(timeoutMs_));
    return true;
}

bool KissTcpServer::restart() {
    server_.close();
    // Fails, with the reason in error(), if another socket has taken the port in the meantime.
    return listen(port_);
}

bool KissTcpServer::fail(const QString& why) {
    error_ = why;
    return false;
}

} // namespace corvane::testing
