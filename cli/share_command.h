#pragma once

#include "station_settings.h"
#include "uploader.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

#include <memory>
#include <optional>

namespace corvane {

// The sharing options of corvane-decode:
//   --listen HOST:PORT [--archive FILE] --share LOG  shares each frame received live
//   [--archive FILE] --share-imported                shares the archive's frames with a reception time
// and, for either, --station CALL, --position LAT,LON (or a locator), --norad ID and
// --share-url URL, each overriding the remembered value for the run. Without --archive the
// station archive is used (the queue lives in it).
class ShareOptions {
public:
    // Adds the options to the parser, which must outlive this.
    explicit ShareOptions(QCommandLineParser& parser);

    bool sharingImported() const { return parser_.isSet(imported_); }
    // Whether frames received live are shared: --share, or sharing switched on in the settings.
    bool sharesLive(const StationSettings& remembered) const {
        return parser_.isSet(share_) || remembered.sharing;
    }

    // After parsing: why the options make no command; nothing when they do.
    std::optional<QString> usageError(bool listening, const QStringList& logs) const;
    // The remembered station with the options' values over it; nothing, and why, when a value
    // given is bad or one needed is missing.
    std::optional<StationSettings> station(const StationSettings& remembered, QString* why) const;

private:
    QCommandLineParser& parser_;
    const QCommandLineOption share_;
    const QCommandLineOption imported_;
    const QCommandLineOption callSign_;
    const QCommandLineOption position_;
    const QCommandLineOption norad_;
    const QCommandLineOption url_;
};

// Says on err each change of the uploader (the server unreachable, back, a refusal, a failure
// of the archive), one line each.
void ReportSharing(Uploader& uploader, QTextStream& err);
// "sharing: shared N, waiting M, refused K; server URL" (the URL without credentials)
QString SharingSummary(const Uploader& uploader);

// corvane-decode [--archive FILE] --share-imported: queues the archive's frames that carry a
// reception time and were never queued, then sends the queue until nothing waits (or SIGINT or
// SIGTERM: requests under way are abandoned at once, and what is left waits for the next run). A
// line on out says how many joined the queue, the summary ends it. Returns 0 when nothing is left
// waiting, 1 when frames still wait (sharing stopped, or another process shares this archive's
// queue), 2 when sharing cannot start (the settings, the archive).
int RunShareImported(const QString& archive, const StationSettings& station, QTextStream& out,
                     QTextStream& err);

} // namespace corvane
