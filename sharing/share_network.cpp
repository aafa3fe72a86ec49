/*
 * Builds the network access used for sharing. The QNetworkAccessManager follows no redirects and
 * takes its proxies from the usual environment variables. EnvironmentProxyFactory::queryProxy
 * picks a variable by scheme, honours no_proxy through Excluded, and turns the value into a
 * QNetworkProxy through ProxyFromUrl. It also writes dry-run bodies to a file and builds a test
 * frame carrying a call sign.
 */
#include "share_network.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>

namespace corvane {

namespace {

QString Environment(std::initializer_list<const char*> names) {
    // Returns the first name whose trimmed value is non-empty, in the order given.
    for (const char* name : names)
        if (const QString value = qEnvironmentVariable(name).trimmed(); !value.isEmpty()) return value;
    return {};
}

// Whether no_proxy names the host: "*", the host itself, or a domain the host lies in.
bool Excluded(const QString& host) {
    const QString list = Environment({"no_proxy", "NO_PROXY"});
    const QString h = host.toLower();
    for (QString entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry == QLatin1String("*")) return true;
        if (entry.startsWith(QLatin1Char('.'))) entry.remove(0, 1);
        if (entry.isEmpty()) continue;
        // A match needs the dot. With an entry ".lan" or "lan", "host.lan" is excluded but
        // "hostlan" is not.
        if (h == entry || h.endsWith(QLatin1Char('.') + entry)) return true;
    }
    return false;
}

QNetworkProxy ProxyFromUrl(const QString& text) {
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("http://") + text);
    if (!url.isValid() || url.host().isEmpty()) return QNetworkProxy(QNetworkProxy::NoProxy);
    const QString scheme = url.scheme().toLower();
    const auto type =
        scheme.startsWith(QLatin1String("socks5")) ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy;
    QNetworkProxy proxy(type, url.host(), quint16(url.port(type == QNetworkProxy::Socks5Proxy ? 1080 : 80)),
                        url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
    return proxy;
}

} // namespace

QList<QNetworkProxy> EnvironmentProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
    const QString scheme = query.protocolTag().toLower();
    QString proxy;
    // For https, four variables are tried in order; for http, only lower-case http_proxy, then
    // all_proxy and ALL_PROXY. Every other scheme goes without a proxy.
    if (scheme == QLatin1String("https"))
        proxy = Environment({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
    else if (scheme == QLatin1String("http"))
        proxy = Environment({"http_proxy", "all_proxy", "ALL_PROXY"});
    if (proxy.isEmpty() || Excluded(query.peerHostName())) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return {ProxyFromUrl(proxy)};
}

QNetworkAccessManager* NewShareNetwork(QObject* parent) {
    // The caller owns the manager, either through parent or by deleting it, as Client does.
    auto* network = new QNetworkAccessManager(parent);
    network->setProxyFactory(new EnvironmentProxyFactory); // the manager owns it
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return network;
}

QNetworkRequest ShareRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // A 3xx then reaches ReadShareAnswer as a Stop instead of being followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Through the one output policy: a regular file or a new one, never through a link, never one of
// the protected files; a line is written whole or not at all.
std::optional<QString> AppendDryRun(const QString& path, const QByteArray& body,
                                    const std::vector<ProtectedFile>& protectedFiles) {
    // A newline is added, so each body takes one line of the file.
    return AppendToFile(path, protectedFiles, body.toStdString() + '\n');
}

QByteArray TestFrame(const QString& callSign) {
    // An address field: six characters shifted left by one, then the SSID byte (the last
    // address's lowest bit set).
    const auto address = [](QByteArray call, bool last) {
        // The call is cut or padded to six characters: "AB1" becomes "AB1   ". Each byte is
        // shifted left by one, so 'A' (0x41) becomes 0x82.
        call = call.left(6).leftJustified(6, ' ');
        QByteArray field;
        for (char c : call)
            field += char(quint8(c) << 1);
        // 0x60, plus 1 on the last address.
        field += char(0x60 | (last ? 1 : 0));
        return field;
    };
    QByteArray source;
    // Upper-casing and then keeping only A-Z and 0-9 turns "ab-1c" into "AB1C". When nothing is
    // left, "NOCALL" is used.
    for (QChar c : callSign.toUpper())
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            source += char(c.unicode());
    // The destination is "TEST" and the source is the station's call, followed by the two bytes
    // 0x03 0xF0 and the text.
    return address("TEST", false) + address(source.isEmpty() ? QByteArray("NOCALL") : source, true) +
           QByteArrayLiteral("\x03\xF0") +
           QByteArrayLiteral("TEST FRAME of Corvane Telemetry Decoder - no telemetry");
}

} // namespace corvane
