#pragma once

#include "output_file.h"

#include "share_answer.h"

#include <QByteArray>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace corvane {

// The proxy the environment names, as curl and most programs read it: https_proxy (or
// HTTPS_PROXY) for https URLs, http_proxy for http URLs, else all_proxy (or ALL_PROXY); no_proxy
// (or NO_PROXY) lists hosts and domains reached directly ("*": all). Nothing else is consulted:
// no desktop settings and no discovery on the network.
class EnvironmentProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

// A network access manager for sharing: proxies from the environment, certificates verified
// (an error of TLS fails the request; none is ignored), connections kept alive between requests.
QNetworkAccessManager* NewShareNetwork(QObject* parent);

// The POST of one form body to the server.
QNetworkRequest ShareRequest(const QUrl& url);

// Appends one form body and a line end to the dry run's file; why not when it cannot.
std::optional<QString> AppendDryRun(const QString& file, const QByteArray& body,
                                    const std::vector<ProtectedFile>& protectedFiles = {});

// The AX.25 frame of the dialog's Send Test Frame: a UI frame from the station (its call sign's
// first six letters and digits) to TEST whose text says it is a test and no telemetry.
QByteArray TestFrame(const QString& callSign);

} // namespace corvane
