#include "telemetry_server.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <sys/socket.h>

namespace corvane::testing {

namespace {

// The headers argument must end each of its lines with CRLF. Content-Type is always JSON, even for
// the HTML body of a 500.
QByteArray Reply(const QByteArray& status, const QByteArray& body, const QByteArray& headers = {}) {
    return "HTTP/1.1 " + status + "\r\n" + headers +
           "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: keep-alive\r\n\r\n" + body;
}

// The head is split on LF only, so trimmed() strips the trailing CR. The name is matched
// case-insensitively, the first match wins, and an absent header gives an empty value.
QByteArray Header(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// For example, 0 gives "1970-01-01T00:00:00.000Z".
QByteArray Iso(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
}

// A time of the query, as the database reads it; none when absent.
std::optional<qint64> QueryTime(const QUrlQuery& query, const char* key) {
    if (!query.hasQueryItem(QLatin1String(key))) return std::nullopt;
    return QDateTime::fromString(query.queryItemValue(QLatin1String(key)), Qt::ISODateWithMs)
        .toMSecsSinceEpoch();
}

} // namespace

// server_ has this object as its parent.
TelemetryServer::TelemetryServer(QObject* parent) : QObject(parent), server_(this) {
    connect(&server_, &QTcpServer::newConnection, this, &TelemetryServer::accept);
}

// Disconnecting first keeps abort() from firing the disconnected lambda, which would edit buffers_
// and call deleteLater a second time.
TelemetryServer::~TelemetryServer() {
    server_.close();
    for (QTcpSocket* socket : buffers_.keys()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool TelemetryServer::listen() {
    return server_.listen(QHostAddress(QHostAddress::LocalHost));
}

QString TelemetryServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1/api/telemetry/").arg(server_.serverPort());
}

// One newConnection signal can stand for several sockets, so every pending one is drained.
void TelemetryServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        buffers_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

// Data arriving after the socket was dropped is ignored.
void TelemetryServer::read(QTcpSocket* socket) {
    if (!buffers_.contains(socket)) return;
    buffers_[socket] += socket->readAll();
    // An answer may close the connection (a reset mid-page), which drops its buffer: it is looked
    // up afresh for every request.
    while (buffers_.contains(socket)) {
        QByteArray& buffer = buffers_[socket];
        // A request is taken to be its head alone, up to the blank line, which is removed together
        // with its four bytes. Several pipelined heads are answered in order.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        // For example, "GET /api/telemetry/?page=2 HTTP/1.1" gives the target
        // "/api/telemetry/?page=2".
        const QList<QByteArray> words = head.left(head.indexOf('\r')).split(' ');
        const QByteArray target = words.size() > 1 ? words[1] : QByteArray();
        targets_.push_back(target);
        // The socket is the timer's context, so a destroyed socket cancels the answer. answer()
        // checks buffers_ again anyway.
        if (delayMs_ > 0)
            QTimer::singleShot(delayMs_, socket,
                               [this, socket, head, target] { answer(socket, head, target); });
        else
            answer(socket, head, target);
    }
}

QByteArray TelemetryServer::page(const QByteArray& target) const {
    const QUrl url(QString::fromLatin1(target));
    const QUrlQuery query(url);
    const auto start = QueryTime(query, "start"), end = QueryTime(query, "end");
    // With no start and no end the key is "-1 -1", and chosen_ holds pointers into items_.
    const QByteArray key =
        QByteArray::number(start.value_or(-1)) + ' ' + QByteArray::number(end.value_or(-1));
    if (key != chosenFor_) {
        chosen_.clear();
        for (const Item& item : items_)
            if ((!start || item.receivedMs >= *start) && (!end || item.receivedMs <= *end))
                chosen_.push_back(&item);
        // stable_sort keeps items with equal times in their stored order.
        std::stable_sort(chosen_.begin(), chosen_.end(),
                         [](const Item* a, const Item* b) { return a->receivedMs > b->receivedMs; });
        chosenFor_ = key;
    }
    const std::vector<const Item*>& chosen = chosen_;
    // A missing or non-numeric page reads as 0 and becomes 1. With a page size of 3, page 2 covers
    // indexes 3 to 5.
    const int pageNumber = std::max(1, query.queryItemValue(QStringLiteral("page")).toInt());
    const std::size_t first = std::size_t(pageNumber - 1) * std::size_t(pageSize_);
    QByteArray results;
    for (std::size_t i = first; i < std::min(chosen.size(), first + std::size_t(pageSize_)); ++i) {
        const Item& item = *chosen[i];
        if (!results.isEmpty()) results += ",";
        results +=
            R"({"sat_id":"ABCDEFGHIJKLMNOPQRSTUVWXYZ","norad_cat_id":99999,"transmitter":"XYZ","app_source":"network","decoded":"","frame":")" +
            item.hex + R"(","observer":")" + item.observer + R"(","timestamp":")" + Iso(item.receivedMs) +
            R"(","version":"1.2"})";
    }
    QByteArray next = "null";
    // With 7 items and a page size of 3, page 2 links to page 3 because 6 < 7, and page 3 has no
    // next link because 9 ≥ 7.
    if (first + std::size_t(pageSize_) < chosen.size()) {
        QUrlQuery following(query);
        following.removeAllQueryItems(QStringLiteral("page"));
        following.addQueryItem(QStringLiteral("page"), QString::number(pageNumber + 1));
        QUrl nextUrl(this->url());
        nextUrl.setQuery(following);
        next = "\"" + nextUrl.toEncoded() + "\"";
    }
    return R"({"count":)" + QByteArray::number(qsizetype(chosen.size())) + R"(,"next":)" + next +
           R"(,"previous":null,"results":[)" + results + "]}";
}

void TelemetryServer::answer(QTcpSocket* socket, const QByteArray& head, const QByteArray& target) {
    if (!buffers_.contains(socket)) return;
    Fault fault = None;
    if (!faults_.empty()) {
        fault = faults_.front();
        faults_.pop_front();
    }
    // A token mismatch overrides the scripted fault, but that fault is still used up.
    if (!token_.isEmpty() && Header(head, "Authorization") != "Token " + token_) fault = Unauthorized;
    answered_.push_back(fault);
    switch (fault) {
    case TooMany:
        socket->write(
            Reply("429 Too Many Requests", R"({"detail":"Request was throttled."})", "Retry-After: 1\r\n"));
        return;
    case ServerError:
        socket->write(Reply("500 Internal Server Error", "<html><body>Server Error (500)</body></html>"));
        return;
    case Unauthorized:
        socket->write(
            Reply("401 Unauthorized", R"({"detail":"Invalid token."})", "WWW-Authenticate: Token\r\n"));
        return;
    case Forbidden:
        socket->write(Reply("403 Forbidden", R"({"detail":"You do not have permission."})"));
        return;
    // The next link repeats the same query, so a client that follows it gets this empty page
    // again.
    case EmptyPage: {
        QUrl same(url());
        same.setQuery(QUrl(QString::fromLatin1(target)).query());
        socket->write(Reply("200 OK", R"({"count":0,"next":")" + same.toEncoded() +
                                          R"(","previous":null,"results":[]})"));
        return;
    }
    // Zero linger makes abort() send a reset. Abort also fires disconnected, which drops the
    // buffer and stops read()'s loop.
    case ResetMidPage: {
        const QByteArray whole = Reply("200 OK", page(target));
        socket->write(whole.left(whole.size() / 2));
        socket->flush();
        // A reset, not an orderly close: the client sees the page cut off.
        struct linger reset = {1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        socket->abort();
        return;
    }
    case NextElsewhere: {
        QByteArray body = page(target);
        // Every occurrence of the host is rewritten, so next points to 127.0.0.2.
        body.replace("http://127.0.0.1:", "http://127.0.0.2:");
        socket->write(Reply("200 OK", body));
        return;
    }
    case None:
        socket->write(Reply("200 OK", page(target)));
        return;
    }
}

} // namespace corvane::testing
