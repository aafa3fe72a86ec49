#pragma once

#include "station_settings.h"

#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace corvane {

// Sends one test frame (TestFrame(), received now) to the station's server as frames are shared,
// only when asked, and says what the server answered. The frame is no telemetry and says so; it
// does not go through the queue. A file:///path URL appends it to that file.
class TestFrameSender final : public QObject {
    Q_OBJECT

public:
    explicit TestFrameSender(int timeoutMs = 30000, QObject* parent = nullptr);

    // Sends the test frame; false, with answered() said at once, when the station is incomplete.
    void send(const StationSettings& station);
    bool busy() const { return !reply_.isNull(); }

signals:
    // What came of it, as a sentence: ok when the server took the frame.
    void answered(bool ok, const QString& text);

private:
    const int timeoutMs_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
};

} // namespace corvane
