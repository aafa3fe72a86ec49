#pragma once

#include "archive.h"
#include "kiss_writer.h"
#include "live_archive.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// How the frames queued for sharing stand.
struct ShareCounts {
    qint64 shared = 0;  // the server took them
    qint64 waiting = 0; // not answered yet
    qint64 refused = 0; // the server refused them; never sent again
    friend bool operator==(const ShareCounts&, const ShareCounts&) = default;
};

// "shared N, waiting M, refused K", as the window's status line and corvane-decode say it.
QString ShareCountsText(const ShareCounts& counts);

// A frame whose reception time is not plausible (PlausibleReceptionTime: a clock not set, a time
// stamp damaged) is never queued or sent, nor is a frame this station did not receive itself
// (SharedBySource).

// Whether frames from source are this station's own receptions, the only ones it shares.
bool SharedBySource(const FrameSource& source);

// A frame waiting to be shared.
struct QueuedFrame {
    qint64 id = 0;      // its place in the queue: frames are sent in this order
    qint64 frameId = 0; // the archive's frame
    QByteArray ax25;    // the AX.25 frame, without the KISS type byte
    std::optional<qint64> receivedMs;
};

// A frame the server refused.
struct ShareRefusal {
    qint64 frameId = 0;
    qint64 receivedMs = 0;
    qint64 answeredMs = 0;
    QString reason; // as the server gave it
};

// The queue of frames to share, a table of the station archive: a frame joins it once, before
// it is sent, and stays in it with the server's answer (shared, or refused and why), so that
// after a restart the frames not answered yet are sent again and no other. For the archive's
// thread; the archive must be open for writing and outlive the queue.
class ShareQueue {
public:
    explicit ShareQueue(Archive& archive);

    // The archive's frames never queued: those queueArchived() would queue, and those it leaves out
    // for want of a plausible reception time.
    struct Unqueued {
        qint64 withTime = 0;
        qint64 withoutTime = 0;
        friend bool operator==(const Unqueued&, const Unqueued&) = default;
    };
    std::optional<Unqueued> countArchived(std::optional<qint64> nowMs = std::nullopt);
    // Queues every frame of the archive that has a plausible reception time (nowMs: the system's
    // clock when none) and was never queued, in the order of reception; how many joined.
    std::optional<qint64> queueArchived(std::optional<qint64> nowMs = std::nullopt);
    // Queues one frame of the archive from source, received at receivedMs (once: nothing when it
    // was queued before), if sharing takes it (SharedBySource, a plausible reception time); whether
    // it joined.
    std::optional<bool> queueFrame(qint64 frameId, const FrameSource& source, qint64 receivedMs,
                                   std::optional<qint64> nowMs = std::nullopt);

    std::optional<ShareCounts> counts();
    // The waiting frames queued after the one of id after, in queue order, at most limit of them.
    std::optional<std::vector<QueuedFrame>> waiting(qint64 after, int limit);
    // The server's answer to a waiting frame.
    struct Answer {
        qint64 id = 0;       // the frame's place in the queue
        bool shared = false; // else refused, for reason
        QString reason;
        qint64 answeredMs = 0;
    };
    // Records answers, all in one transaction: all of them or, after a failure (false), none.
    bool record(const std::vector<Answer>& answers);
    // The latest refusals, the latest first.
    std::optional<std::vector<ShareRefusal>> lastRefusals(int limit);

    // The message of the last failure, naming the archive.
    const QString& failure() const { return failure_; }

private:
    bool prepare(QSqlQuery& query, const char* sql);
    bool fail(const QSqlQuery& query);

    Archive& archive_;
    QSqlQuery queueFrame_;
    QSqlQuery waiting_;
    QSqlQuery answer_;
    QSqlQuery transaction_;
    QString failure_;
};

// The live archive's hook into the queue: each frame it stores joins the queue in the same
// transaction, when sharing takes it (queueFrame). clock: now, in ms since 1970 UTC; none: the
// system's.
StoredFrameHookMaker QueueStoredFrames(std::function<qint64()> clock = {});

} // namespace corvane
