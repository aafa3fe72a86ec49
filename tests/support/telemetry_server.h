#pragma once

// A telemetry endpoint on 127.0.0.1 that lists frames as the SatNOGS database's API does: GET
// /api/telemetry/?satellite=ID&start=T&end=T&page=N with "Authorization: Token ...", answered
// with {"count", "next", "previous", "results"} pages, the newest frames first, "next" the URL of
// the following page. Each request takes the next fault of a script, if any. It lives on the
// event loop of its thread, as SidsServer does.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <deque>
#include <vector>

class QTcpSocket;

namespace corvane::testing {

class TelemetryServer : public QObject {
    Q_OBJECT

public:
    enum Fault {
        None,
        TooMany,       // 429, Retry-After: 1
        ServerError,   // 500 with an HTML page
        ResetMidPage,  // the page's head and half its body, then the connection reset
        EmptyPage,     // 200 with no results, "next" the page asked for
        Unauthorized,  // 401 {"detail": "Invalid token."}
        Forbidden,     // 403
        NextElsewhere, // the page, with "next" on another host
    };
    struct Item {
        QByteArray hex;
        qint64 receivedMs = 0;
        QByteArray observer;
    };

    explicit TelemetryServer(QObject* parent = nullptr);
    ~TelemetryServer() override;

    bool listen();
    QString url() const; // http://127.0.0.1:PORT/api/telemetry/
    quint16 port() const { return server_.serverPort(); }

    void setItems(std::vector<Item> items) {
        items_ = std::move(items);
        chosenFor_.clear();
    }
    void setToken(const QByteArray& token) { token_ = token; }
    void setPageSize(int n) { pageSize_ = n; }
    void setPageDelayMs(int ms) { delayMs_ = ms; }
    void script(std::vector<Fault> faults) { faults_.assign(faults.begin(), faults.end()); }

    // The targets asked for, in order (path and query), and the faults each got.
    const std::vector<QByteArray>& targets() const { return targets_; }
    const std::vector<Fault>& answered() const { return answered_; }

    // The page of items of the query, as the server would answer it.
    QByteArray page(const QByteArray& target) const;

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& head, const QByteArray& target);

    QTcpServer server_;
    std::vector<Item> items_;
    QByteArray token_;
    int pageSize_ = 100;
    int delayMs_ = 0;
    std::deque<Fault> faults_;
    std::vector<QByteArray> targets_;
    std::vector<Fault> answered_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    // The items of the last query, newest first: the pages of one query are cut from it.
    mutable QByteArray chosenFor_;
    mutable std::vector<const Item*> chosen_;
};

} // namespace corvane::testing
