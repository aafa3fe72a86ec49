/*
 * Sends a single test frame, built from the station's call sign and stamped now, and reports the
 * outcome as one answered() sentence. A file URL appends the frame's form body to that file at
 * once. Any other URL makes one POST through a network manager created on first use. reply_ keeps
 * send() closed while a reply is under way. A single-shot timer aborts the reply after timeoutMs_
 * and marks it, so ReadShareAnswer can tell a timeout apart from other errors.
 */
#include "test_frame_sender.h"

#include "share_network.h"
#include "sids_form.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace corvane {

TestFrameSender::TestFrameSender(int timeoutMs, QObject* parent) : QObject(parent), timeoutMs_(timeoutMs) {}

void TestFrameSender::send(const StationSettings& station) {
    // A second call while a reply is under way is dropped silently, with no answered() signal.
    if (busy()) return;
    if (const auto why = StationIncomplete(station)) {
        emit answered(false, *why);
        return;
    }
    // The optional is dereferenced unchecked, so a station that passes StationIncomplete must
    // carry a URL that CheckServerUrl accepts.
    const QUrl url = *CheckServerUrl(station.serverUrl, nullptr);
    const QByteArray body =
        SidsFormBody(station, TestFrame(station.callSign), QDateTime::currentMSecsSinceEpoch());
    // The dry run answers synchronously inside send(), and reply_ stays null, so busy() remains
    // false throughout.
    if (url.isLocalFile()) {
        if (const auto why = AppendDryRun(url.toLocalFile(), body))
            emit answered(false, QStringLiteral("The test frame was not written: %1").arg(*why));
        else
            emit answered(true, QStringLiteral("The test frame was written to %1.").arg(url.toLocalFile()));
        return;
    }
    // Created once and parented to this sender, so later sends reuse it and it is deleted with the
    // sender.
    if (!network_) network_ = NewShareNetwork(this);
    QNetworkReply* reply = network_->post(ShareRequest(url), body);
    reply_ = reply;
    BoundAnswer(reply);
    // The reply is the timer's context, so if the reply is gone first the lambda never runs; the
    // property it sets is read in the finished handler below.
    QTimer::singleShot(timeoutMs_, reply, [reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deferred deletion keeps the reply readable for ReadShareAnswer further down in this
        // handler.
        reply->deleteLater();
        reply_.clear(); // another may be sent from now on
        const ShareAnswer answer = ReadShareAnswer(*reply, reply->property("timedOut").toBool(), timeoutMs_,
                                                   QDateTime::currentMSecsSinceEpoch());
        switch (answer.kind) {
        case ShareAnswer::Shared:
            emit answered(true, QStringLiteral("The server took the test frame (%1).").arg(answer.text));
            break;
        case ShareAnswer::Refused:
            emit answered(false, QStringLiteral("The server refused the test frame: %1").arg(answer.text));
            break;
        case ShareAnswer::Retry:
            emit answered(false, QStringLiteral("No answer from the server: %1").arg(answer.text));
            break;
        case ShareAnswer::Stop:
            emit answered(false, QStringLiteral("The test frame was not taken: %1").arg(answer.text));
            break;
        }
    });
}

} // namespace corvane
