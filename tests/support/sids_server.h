#pragma once

// A telemetry server on 127.0.0.1 that answers POSTs as the SatNOGS database does, for the tests
// and the benchmark of sharing. Each request takes the next answer of a script (then the answer
// given for all later ones); connections are kept alive. It lives on the event loop of its
// thread: a test that waits runs that loop (QTest::qWaitFor). It serves one test at a time: the
// answers it knows are those of the SatNOGS database and of servers that misbehave.
//
//     SidsServer server;
//     ASSERT_TRUE(server.listen()) << server.error();
//     server.script({SidsServer::ServerError}, SidsServer::Created);
//     ... uploader with server.url() ...
//     ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }));

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <vector>

class QTcpSocket;

namespace corvane::testing {

class SidsServer : public QObject {
    Q_OBJECT

public:
    enum Answer {
        Created,        // 201, empty body
        BadRequest,     // 400 with the JSON of field errors
        ServerError,    // 500 with an HTML page
        Late,           // 201, but only after 40 s
        Reset,          // the connection reset before any answer
        Held,           // 201 once the test calls release()
        TooMany,        // 429 Too Many Requests, Retry-After: 1
        TooManyUntil,   // 429, Retry-After: Wed, 21 Oct 2015 07:28:02 GMT
        TooManyForADay, // 429, Retry-After: 86400
        RequestTimeout, // 408 Request Timeout, no Retry-After
        NotFound,       // 404 with an HTML page
        NotAllowed,     // 405 Method Not Allowed
        Unauthorized,   // 401
        Forbidden,      // 403
        Moved,          // 301 to /api/v2/telemetry/ on the same server
        MovedNowhere,   // 302 without a Location
        Hostile,        // 400 whose body holds terminal escapes, controls and a direction override
        HugeCreated,    // 201 with a body of HugeBytes, sent as the client takes it
        HugeRefusal,    // 400 with a body of HugeBytes 'x'
    };
    static constexpr qint64 HugeBytes = 64 * 1024 * 1024;

    // A request as it arrived.
    struct Request {
        QByteArray method;
        QByteArray target; // the path, or the whole URL when asked as a proxy
        QByteArray contentType;
        QByteArray body;
        Answer answer = Created; // what the server made of it
    };

    explicit SidsServer(QObject* parent = nullptr);
    ~SidsServer() override;

    // Listens on 127.0.0.1 (port 0: any free one, else that one).
    bool listen(quint16 port = 0);
    // Stops listening and drops every connection: the server is down (connections refused).
    void shutDown();
    quint16 port() const { return port_; }
    QString url() const; // http://127.0.0.1:PORT/api/telemetry/
    const QString& error() const { return error_; }

    // The answers of the next requests, one each, then always `then`.
    void script(std::vector<Answer> next, Answer then = Created);
    // Answers the requests Held so far: 201.
    void release();

    const std::vector<Request>& requests() const { return requests_; }
    // The form bodies of the requests, in the order they arrived.
    QList<QByteArray> bodies() const;
    // The form bodies the server took (answered 201 at once), in the order they arrived.
    QList<QByteArray> accepted() const;
    // The most requests that were waiting for their answer at one time, and connections taken.
    int mostOpen() const { return mostOpen_; }
    int connectionsTaken() const { return connections_; }
    // Connections open now, and how many requests had come when each closed, in order.
    int connectionsOpen() const { return int(buffers_.size()); }
    const std::vector<int>& requestsAtCloses() const { return requestsAtCloses_; }

    // The 400 answer's body, as the database words it.
    static QByteArray BadRequestBody();
    // The Hostile answer's body.
    static QByteArray HostileBody();

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, Answer answer);
    void stream(QTcpSocket* socket, const QByteArray& status);

    QTcpServer server_; // a child, so that it moves to the thread the server is moved to
    quint16 port_ = 0;
    QString error_;
    std::deque<Answer> next_;
    Answer then_ = Created;
    std::vector<Request> requests_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    int open_ = 0;
    int mostOpen_ = 0;
    int connections_ = 0;
    std::vector<int> requestsAtCloses_;
    std::vector<QPointer<QTcpSocket>> held_;
};

} // namespace corvane::testing
