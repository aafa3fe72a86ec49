#pragma once

// A plain KISS TCP client for the tests of the test tools: a QTcpSocket on the test's event
// loop that records every read, the bytes and the frames in them, and the errors it saw.

#include "kiss_deframer.h"
#include "print_bytes.h"

#include <QTcpSocket>

#include <vector>

namespace corvane::testing {

class RecordingKissClient {
public:
    RecordingKissClient() {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&socket, &QTcpSocket::errorOccurred,
                         [this](QAbstractSocket::SocketError error) { errors.push_back(error); });
    }

    void connectTo(const QHostAddress& host, quint16 port) { socket.connectToHost(host, port); }
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

    QTcpSocket socket;
    std::vector<QByteArray> reads;  // each read as it came
    QByteArray bytes;               // all of them
    std::vector<QByteArray> frames; // deframed, KISS type byte first
    std::vector<QAbstractSocket::SocketError> errors;
    radiotools::KissDeframer deframer;

private:
    void read() {
        const QByteArray chunk = socket.readAll();
        reads.push_back(chunk);
        bytes += chunk;
        deframer.feed(chunk);
        for (QByteArray& frame : deframer.take())
            frames.push_back(std::move(frame));
    }
};

} // namespace corvane::testing
