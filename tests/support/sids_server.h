#pragma once

// A telemetry server on 127.0.0.1 that answers POSTs as the SatNOGS database does, for the tests
// and the benchmark of sharing. Each request takes the next answer of a script (then the answer
// given for all later ones); connections are kept alive. It lives on the event loop of its
// thread: a test that waits runs that loop (QTest::qWaitFor).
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
        Created,     // 201, empty body
        BadRequest,  // 400 with the JSON of field errors
        ServerError, // 500 with an HTML page
        Late,        // 201, but only after 40 s
        Reset,       // the connection reset before any answer
    };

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

    const std::vector<Request>& requests() const { return requests_; }
    // The form bodies of the requests, in the order they arrived.
    QList<QByteArray> bodies() const;
    // The form bodies the server took (answered 201 at once), in the order they arrived.
    QList<QByteArray> accepted() const;
    // The most requests that were waiting for their answer at one time, and connections taken.
    int mostOpen() const { return mostOpen_; }
    int connectionsTaken() const { return connections_; }

    // The 400 answer's body, as the database words it.
    static QByteArray BadRequestBody();

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, Answer answer);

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
};

} // namespace corvane::testing
