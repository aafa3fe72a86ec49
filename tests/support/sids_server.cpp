/*
 * Plays a local HTTP/1.1 telemetry endpoint for tests. accept() gives each connection a buffer in
 * buffers_. read() cuts whole requests out of that buffer by Content-Length, records each in
 * requests_ with the answer it got, and answer() writes the matching reply. Answers come from the
 * queue set by script(), then from its fallback. open_ counts requests whose reply is not yet
 * written, and mostOpen_ keeps its peak; Held replies wait for release() and Late ones for a
 * timer.
 */
#include "sids_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <sys/socket.h>
#include <utility>

namespace corvane::testing {

namespace {

QByteArray Reply(const QByteArray& status, const QByteArray& type, const QByteArray& body,
                 const QByteArray& headers = {}) {
    // Each header must end in "\r\n"; Reply("201 Created", {}, {}) gives the status line,
    // "Content-Length: 0", "Connection: keep-alive" and the blank line.
    QByteArray reply = "HTTP/1.1 " + status + "\r\n" + headers;
    if (!type.isEmpty()) reply += "Content-Type: " + type + "\r\n";
    reply +=
        "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
    return reply;
}

// The value of a header in the head of a request, names compared without case.
QByteArray Header(const QByteArray& head, const QByteArray& name) {
    // Lines still end in '\r' after the split on '\n', and trimmed() drops it. The first match
    // wins. A missing header gives an empty value, which read() turns into a length of 0.
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

SidsServer::SidsServer(QObject* parent) : QObject(parent), server_(this) {
    connect(&server_, &QTcpServer::newConnection, this, &SidsServer::accept);
}

SidsServer::~SidsServer() {
    shutDown();
}

bool SidsServer::listen(quint16 port) {
    if (!server_.listen(QHostAddress(QHostAddress::LocalHost), port)) {
        error_ = server_.errorString();
        return false;
    }
    port_ = server_.serverPort();
    return true;
}

void SidsServer::shutDown() {
    server_.close();
    for (QTcpSocket* socket : buffers_.keys()) {
        // Cut off first, so the disconnected handler neither records a close nor edits buffers_
        // for these sockets.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    buffers_.clear();
    open_ = 0;
}

QString SidsServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1/api/telemetry/").arg(port_);
}

void SidsServer::script(std::vector<Answer> next, Answer then) {
    // Replaces any scripted answers that are left; each request takes the next one, and once they
    // run out every request gets then.
    next_.assign(next.begin(), next.end());
    then_ = then;
}

QList<QByteArray> SidsServer::bodies() const {
    QList<QByteArray> bodies;
    for (const Request& r : requests_)
        bodies << r.body;
    return bodies;
}

QList<QByteArray> SidsServer::accepted() const {
    QList<QByteArray> bodies;
    for (const Request& r : requests_)
        if (r.answer == Created) bodies << r.body;
    return bodies;
}

QByteArray SidsServer::HostileBody() {
    // Colour, a window title (OSC ended by BEL), a bell, a NUL, a right-to-left override, a
    // carriage return that would overwrite the line, and a second line.
    return QByteArray("\x1b[31mbad\x1b[0m frame\x1b]0;owned\x07 \x07ring\0nul \xe2\x80\xae"
                      "evil\rover\nnext line",
                      61);
}

QByteArray SidsServer::BadRequestBody() {
    return R"({"frame": ["This field is required."], "noradID": ["Invalid pk \"99999\" - object does not exist."]})";
}

void SidsServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        buffers_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Stores the number of requests seen so far each time a connection ends.
            requestsAtCloses_.push_back(int(requests_.size()));
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

// Takes every whole request the connection has sent and answers it.
void SidsServer::read(QTcpSocket* socket) {
    auto it = buffers_.find(socket);
    // A socket reset by answer() or dropped by shutDown() is no longer in buffers_.
    if (it == buffers_.end()) return;
    it->append(socket->readAll());
    // Loops so that several requests arriving in one read are each answered, in order.
    for (;;) {
        QByteArray& buffer = buffers_[socket];
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QByteArray head = buffer.left(headEnd);
        const int length = Header(head, "Content-Length").toInt();
        // A whole request is the head, the 4-byte blank line and the body: a 100-byte head with
        // Content-Length 20 needs 124 bytes before it is taken.
        if (buffer.size() < headEnd + 4 + length) return;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        Request request{requestLine.value(0), requestLine.value(1), Header(head, "Content-Type"),
                        buffer.mid(headEnd + 4, length)};
        buffer.remove(0, headEnd + 4 + length);
        Answer next = then_;
        if (!next_.empty()) {
            next = next_.front();
            next_.pop_front();
        }
        request.answer = next;
        requests_.push_back(request);
        // Counted before answer(), which takes the count down again unless the reply is held or
        // late.
        mostOpen_ = std::max(mostOpen_, ++open_);
        answer(socket, next);
        if (next == Reset) return; // the connection is gone
    }
}

void SidsServer::release() {
    // held_ is emptied first; sockets deleted since they were held are null and skipped.
    for (const QPointer<QTcpSocket>& socket : std::exchange(held_, {}))
        if (socket) {
            socket->write(Reply("201 Created", {}, {}));
            --open_;
        }
}

// A body of HugeBytes, written as the client reads it: the server holds little of it at a time.
void SidsServer::stream(QTcpSocket* socket, const QByteArray& status) {
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(HugeBytes) + "\r\n\r\n");
    // Shared, so every run of the copied pump counts down the same remainder.
    auto left = std::make_shared<qint64>(HugeBytes);
    const auto pump = [socket, left] {
        static const QByteArray chunk(64 * 1024, 'x');
        // Writes only while less than four chunks (256 KiB) wait in the socket; bytesWritten calls
        // pump again as they drain.
        while (*left > 0 && socket->bytesToWrite() < 4 * chunk.size()) {
            const qint64 n = std::min<qint64>(*left, chunk.size());
            socket->write(chunk.constData(), n);
            *left -= n;
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

void SidsServer::answer(QTcpSocket* socket, Answer answer) {
    switch (answer) {
    case Created:
        socket->write(Reply("201 Created", {}, {}));
        break;
    case BadRequest:
        socket->write(Reply("400 Bad Request", "application/json", BadRequestBody()));
        break;
    case ServerError:
        socket->write(Reply("500 Internal Server Error", "text/html", "<h1>Server Error (500)</h1>"));
        break;
    case Held:
        held_.emplace_back(socket);
        // Both the reply and the decrement of open_ wait for release().
        return;
    case TooMany:
        // One Retry-After is given in seconds, the next as an HTTP date, and the one after as a
        // day in seconds.
        socket->write(Reply("429 Too Many Requests", "text/plain", "slow down", "Retry-After: 1\r\n"));
        break;
    case TooManyUntil:
        socket->write(Reply("429 Too Many Requests", "text/plain", "slow down",
                            "Retry-After: Wed, 21 Oct 2015 07:28:02 GMT\r\n"));
        break;
    case TooManyForADay:
        socket->write(
            Reply("429 Too Many Requests", "text/plain", "come back tomorrow", "Retry-After: 86400\r\n"));
        break;
    case RequestTimeout:
        socket->write(Reply("408 Request Timeout", "text/plain", "too slow"));
        break;
    case NotFound:
        socket->write(Reply("404 Not Found", "text/html", "<h1>Not Found</h1>"));
        break;
    case NotAllowed:
        socket->write(Reply("405 Method Not Allowed", "text/html", "<h1>Method Not Allowed</h1>"));
        break;
    case Unauthorized:
        socket->write(
            Reply("401 Unauthorized", "application/json", R"({"detail": "Authentication required."})"));
        break;
    case Forbidden:
        socket->write(Reply("403 Forbidden", "application/json", R"({"detail": "Forbidden."})"));
        break;
    case Moved:
        socket->write(Reply("301 Moved Permanently", {}, {}, "Location: /api/v2/telemetry/\r\n"));
        break;
    case MovedNowhere:
        // A redirect without a Location header.
        socket->write(Reply("302 Found", {}, {}));
        break;
    case Hostile:
        socket->write(Reply("400 Bad Request", "text/plain", HostileBody()));
        break;
    case HugeCreated:
        stream(socket, "201 Created");
        break;
    case HugeRefusal:
        stream(socket, "400 Bad Request");
        break;
    case Late:
        // The socket is the timer's context, so if the socket is gone within the 40 s the functor
        // never runs and no reply is written.
        QTimer::singleShot(40000, socket, [this, socket] {
            --open_;
            socket->write(Reply("201 Created", {}, {}));
        });
        return;
    case Reset: {
        // Linger for no time: closing the socket sends RST instead of FIN.
        const linger now = {1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        // Taken out of buffers_ and cut off from this object, so read() ignores the socket and its
        // close is not recorded in requestsAtCloses_.
        buffers_.remove(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        break;
    }
    }
    // Reached by every answer that wrote its reply or reset the connection.
    --open_;
}

} // namespace corvane::testing
