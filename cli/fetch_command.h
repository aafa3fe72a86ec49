#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

namespace corvane {

// corvane-decode --archive FILE --fetch-network --norad ID [--from T] [--to T]
// [--token TOKEN] [--network-url URL]: the frames the SatNOGS network heard, fetched from the
// database's telemetry endpoint into the archive.
class FetchOptions {
public:
    // Adds --fetch-network, --token and --network-url to the parser, which must outlive this
    // (--archive, --norad, --from and --to are the archive's and sharing's options).
    explicit FetchOptions(QCommandLineParser& parser);

    bool isSet() const { return parser_.isSet(fetch_); }

private:
    friend int RunFetchCommand(const FetchOptions&, const QStringList&, QTextStream&, QTextStream&);
    QCommandLineParser& parser_;
    const QCommandLineOption fetch_;
    const QCommandLineOption token_;
    const QCommandLineOption url_;
};

// Runs the fetch: one line on out with what it gave, each frame left out and every failure on
// err. The token is never printed. Returns 0 when every page was fetched, 1 when the fetch ended
// early (the server, the network, the token refused, the archive; what was stored stays), 2 for a
// usage error or an archive that cannot be opened.
int RunFetchCommand(const FetchOptions& options, const QStringList& logs, QTextStream& out, QTextStream& err);

} // namespace corvane
