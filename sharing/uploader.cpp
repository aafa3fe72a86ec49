/*
 * Drives the sharing of an archive's queue. start() opens the archive, takes the share lock and
 * reads the counts. dispatch() then pages frames through fetch() into pending_ and hands each to
 * send(), which either posts it and tracks the reply in inFlight_, or appends it to the dry-run
 * file. Answers are buffered in unrecorded_ and written to the queue in one batch by
 * recordAnswers(), which also updates counts_ and emits refusals. A retryable answer sets
 * pausing_; afterAnswer() arms retry_ only once nothing is in flight, and resume() restarts from
 * the oldest unanswered frame, while fail() and stop() end sending.
 */
#include "uploader.h"

#include "archive_file.h"
#include "share_network.h"
#include "sids_form.h"

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <utility>

namespace corvane {

namespace {

// Together with lastFetched_, batches page through the queue by id; a batch that comes back empty
// makes fetch() return false.
constexpr int FetchRows = 256;      // frames read from the queue at once
// Keeps a long dry run from blocking the event loop: after this many bodies dispatch() reschedules
// itself and returns.
constexpr int FileBodiesATurn = 64; // dry run: bodies written before the event loop runs again

} // namespace

Uploader::Uploader(const QString& archivePath, const StationSettings& station, const UploaderOptions& options,
                   QObject* parent)
    : QObject(parent), archivePath_(archivePath), station_(station), options_(options),
      retryMs_(options.firstRetryMs) {
    // Single shot: afterAnswer() arms it at most once per pause, and its timeout resumes sending.
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &Uploader::resume);
}

Uploader::~Uploader() {
    // stop(0) abandons any requests under way without waiting and releases the lock; it does
    // nothing if start() never succeeded.
    stop(0);
}

qint64 Uploader::now() const {
    // An injected clock lets tests fix the time used for plausibility checks and answer stamps.
    return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

std::optional<QString> Uploader::start() {
    // Calling start() again while running is a no-op that reports success.
    if (started_) return std::nullopt;
    stopped_ = pausing_ = unreachable_ = drainedSaid_ = sharedElsewhere_ = false;
    written_ = 0;
    error_.clear();
    if (const auto why = StationIncomplete(station_))
        return QStringLiteral("Cannot share frames: %1").arg(*why);
    // Dereferenced unchecked, so an incomplete or unusable URL must already have been turned away
    // by StationIncomplete.
    url_ = *CheckServerUrl(station_.serverUrl, nullptr);
    dryRun_ = url_.isLocalFile();
    archive_ = std::make_unique<Archive>();
    // On each failure from here on, what was acquired so far is released again, so a failed
    // start() leaves no archive open and no lock held.
    if (auto message = archive_->open(archivePath_, Archive::CreateOrOpen, options_.busyTimeoutMs)) {
        archive_.reset();
        return message;
    }
    QString why;
    if (const auto locked = lock_.take(archivePath_, &why); locked != ShareLock::Taken) {
        // Another holder is told apart from other lock failures, so callers can check
        // sharedElsewhere().
        sharedElsewhere_ = locked == ShareLock::HeldElsewhere;
        archive_.reset();
        return why;
    }
    queue_ = std::make_unique<ShareQueue>(*archive_);
    const auto counts = queue_->counts();
    if (!counts) {
        const QString message = queue_->failure();
        queue_.reset();
        archive_.reset();
        lock_.release();
        return message;
    }
    counts_ = *counts;
    if (!dryRun_) network_ = NewShareNetwork(this);
    started_ = true;
    emit countsChanged(counts_);
    // Deferred to the event loop, so start() returns before any frame is sent.
    QTimer::singleShot(0, this, &Uploader::dispatch);
    return std::nullopt;
}

bool Uploader::idle() const {
    // counts_.waiting still includes answers not yet recorded, so idle() stays false until
    // recordAnswers() has run.
    return counts_.waiting == 0 && inFlight_.empty();
}

void Uploader::queueChanged() {
    if (!started_ || stopped_) return;
    recordAnswers(); // counted from the queue below: not again when they are recorded
    if (const auto counts = queue_->counts()) {
        // Answers under way are counted as waiting until they are recorded.
        counts_ = *counts;
        emit countsChanged(counts_);
    }
    // New frames may have arrived, so drained() may be said again once they are answered.
    drainedSaid_ = false;
    dispatch();
}

std::optional<qint64> Uploader::queueArchived() {
    if (!started_ || stopped_) return std::nullopt;
    const auto added = queue_->queueArchived();
    if (!added) {
        fail(queue_->failure());
        return std::nullopt;
    }
    queueChanged();
    return added;
}

std::vector<ShareRefusal> Uploader::lastRefusals(int limit) {
    if (!queue_) return {};
    // A failed read yields an empty list and, unlike other queue failures, does not stop sharing.
    return queue_->lastRefusals(limit).value_or(std::vector<ShareRefusal>{});
}

bool Uploader::fetch() {
    // Reads up to FetchRows frames with ids after lastFetched_; a read failure stops sharing
    // through fail().
    const auto frames = queue_->waiting(lastFetched_, FetchRows);
    if (!frames) {
        fail(queue_->failure());
        return false;
    }
    if (frames->empty()) return false;
    // The next call continues after this batch; retryLater() resets it to 0 so the whole queue is
    // read again.
    lastFetched_ = frames->back().id;
    pending_.insert(pending_.end(), frames->begin(), frames->end());
    return true;
}

// Sends frames until maxInFlight are under way or none is left.
void Uploader::dispatch() {
    // dispatching_ blocks reentry: a slot reacting to a signal emitted inside send() may call
    // queueChanged(), which would otherwise start a nested loop.
    if (!started_ || stopped_ || pausing_ || dispatching_) return;
    dispatching_ = true;
    int written = 0;
    while (!stopped_ && !pausing_ && int(inFlight_.size()) < options_.maxInFlight) {
        if (pending_.empty() && !fetch()) break;
        // written++ == FileBodiesATurn first holds on the 65th pass (0..63 do not match), so
        // exactly 64 bodies are written before yielding, and the next frame stays in pending_.
        if (dryRun_ && written++ == FileBodiesATurn) {
            QTimer::singleShot(0, this, &Uploader::dispatch);
            dispatching_ = false;
            return;
        }
        const QueuedFrame frame = std::move(pending_.front());
        pending_.pop_front();
        send(frame);
    }
    dispatching_ = false;
    // drained() is said once per stretch of emptiness; recording first makes counts_ current when
    // listeners hear it.
    if (!stopped_ && !pausing_ && inFlight_.empty() && pending_.empty() && !drainedSaid_) {
        recordAnswers();
        drainedSaid_ = true;
        emit drained();
    }
}

void Uploader::send(const QueuedFrame& frame) {
    // Frames refused here count as answered: they are recorded like server refusals, with no
    // request made.
    if (!frame.receivedMs) {
        recordRefused(frame, QStringLiteral("not sent: the frame has no reception time"));
        return;
    }
    if (!PlausibleReceptionTime(*frame.receivedMs, now())) {
        recordRefused(frame, QStringLiteral("not sent: the reception time %1 is not plausible")
                                 .arg(SidsTimestamp(*frame.receivedMs)));
        return;
    }
    // Dry-run frames never enter inFlight_, so maxInFlight does not limit them; FileBodiesATurn
    // bounds each turn instead.
    if (dryRun_) {
        sendToFile(frame);
        return;
    }
    const QByteArray body = SidsFormBody(station_, frame.ax25, *frame.receivedMs);
    QNetworkReply* reply = network_->post(ShareRequest(url_), body);
    BoundAnswer(reply);
    // Keyed by the reply pointer; finished() looks it up and ignores replies no longer in the map.
    inFlight_.emplace(reply, frame);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    // The reply is the context, so a reply deleted first never fires this; the property marks the
    // abort as a timeout for ReadShareAnswer.
    QTimer::singleShot(options_.timeoutMs, reply, [reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
}

void Uploader::sendToFile(const QueuedFrame& frame) {
    // Copied for each frame, so the archive and its side files join the caller's protected list
    // without changing options_.
    std::vector<ProtectedFile> protectedFiles = options_.protectedFiles;
    for (const QString& file : ArchiveAndSideFiles(archivePath_))
        protectedFiles.push_back(
            {file, QStringLiteral("it is the archive whose frames are shared, or a file of it")});
    if (const auto why = AppendDryRun(
            url_.toLocalFile(), SidsFormBody(station_, frame.ax25, *frame.receivedMs), protectedFiles)) {
        // Retrying would write into the same void: the user chooses another file.
        fail(QStringLiteral("Sharing stopped, the dry run failed: %1. The frames wait.").arg(*why));
        return;
    }
    // Dry-run writes leave the queue as it is: only written_ grows, and the unchanged counts_ are
    // sent again so listeners can refresh.
    ++written_;
    if (unreachable_) {
        unreachable_ = false;
        emit back();
    }
    emit countsChanged(counts_);
}

void Uploader::finished(QNetworkReply* reply) {
    const auto it = inFlight_.find(reply);
    // Replies no longer tracked, such as those cleared by stop(), are ignored.
    if (it == inFlight_.end()) return;
    const QueuedFrame frame = std::move(it->second);
    inFlight_.erase(it);
    reply->deleteLater();
    const ShareAnswer answer =
        ReadShareAnswer(*reply, reply->property("timedOut").toBool(), options_.timeoutMs, now());
    switch (answer.kind) {
    case ShareAnswer::Shared:
        recordShared(frame);
        break;
    case ShareAnswer::Refused:
        recordRefused(frame, answer.text);
        break;
    case ShareAnswer::Retry:
        // The frame is neither recorded nor resent now; after the pause it is read from the queue
        // again.
        retryLater(answer.text, answer.waitMs);
        break;
    case ShareAnswer::Stop:
        recordAnswers(); // the answers that came before it are kept
        fail(QStringLiteral("Sharing stopped: %1 answered %2. The frames wait.")
                 .arg(ShownUrl(station_.serverUrl), answer.text));
        break;
    }
    afterAnswer();
}

void Uploader::afterAnswer() {
    if (stopped_) return;
    if (!pausing_) {
        dispatch();
        return;
    }
    // The retry waits for every answer under way, so that it starts again at the oldest frame
    // without sending one twice at once.
    if (inFlight_.empty() && !retry_.isActive()) {
        // nextRetryMs_ was fixed when the pause began; retryMs_ doubles for the pause after it,
        // capped at lastRetryMs. With the defaults the waits run 1000, 2000, 4000 and so on, up to
        // 300000.
        retry_.start(nextRetryMs_);
        retryMs_ = std::min(retryMs_ * 2, options_.lastRetryMs);
    }
}

void Uploader::recordShared(const QueuedFrame& frame) {
    unrecorded_.push_back({frame, {frame.id, true, {}, now()}});
    // Answers that arrive in the same event-loop turn share one deferred recordAnswers(), so the
    // queue is written once per batch.
    if (!recordDue_) {
        recordDue_ = true;
        QTimer::singleShot(0, this, &Uploader::recordAnswers);
    }
}

void Uploader::recordRefused(const QueuedFrame& frame, const QString& reason) {
    unrecorded_.push_back({frame, {frame.id, false, reason, now()}});
    if (!recordDue_) {
        recordDue_ = true;
        QTimer::singleShot(0, this, &Uploader::recordAnswers);
    }
}

void Uploader::recordAnswers() {
    // Cleared first, so an answer that comes after this point schedules a fresh pass.
    recordDue_ = false;
    if (unrecorded_.empty() || !queue_) return;
    std::vector<ShareQueue::Answer> answers;
    answers.reserve(unrecorded_.size());
    for (const Answered& a : unrecorded_)
        answers.push_back(a.answer);
    // Emptied before the write, so neither a failure nor a reentrant call records these answers
    // twice.
    const std::vector<Answered> recorded = std::exchange(unrecorded_, {});
    if (!queue_->record(answers)) {
        fail(queue_->failure());
        return;
    }
    for (const Answered& a : recorded) {
        --counts_.waiting;
        if (a.answer.shared) {
            ++counts_.shared;
            // Any share resets the backoff, so the next pause waits firstRetryMs again.
            retryMs_ = options_.firstRetryMs;
        } else {
            ++counts_.refused;
        }
    }
    // Any recorded answer ends the unreachable state, including refusals made without sending.
    if (unreachable_) {
        unreachable_ = false;
        emit back();
    }
    for (const Answered& a : recorded)
        if (!a.answer.shared)
            emit refused(
                {a.frame.frameId, a.frame.receivedMs.value_or(0), a.answer.answeredMs, a.answer.reason});
    emit countsChanged(counts_);
}

void Uploader::retryLater(const QString& reason, std::optional<int> askedMs) {
    recordAnswers(); // what came before the failure is said before it
    // Only the first retryable answer of a pause sets the wait and signals unreachable(). Later
    // failures from requests already in flight change nothing here.
    if (!pausing_) {
        pausing_ = true;
        // For example, retryMs_ 4000 with no Retry-After gives 4000, while an asked 10000 within
        // MaxRetryAfterMs gives 10000.
        nextRetryMs_ = std::max(retryMs_, std::min(askedMs.value_or(0), MaxRetryAfterMs));
        if (!dryRun_) { // the next try starts again at the oldest frame not answered
            // Dropping the fetched frames and rewinding lastFetched_ makes the resumed dispatch
            // reread every unanswered frame, including those that just failed.
            pending_.clear();
            lastFetched_ = 0;
        }
        if (!unreachable_) {
            unreachable_ = true;
            emit unreachable(reason, nextRetryMs_);
        }
    }
    if (dryRun_) afterAnswer();
}

void Uploader::resume() {
    recordAnswers(); // the oldest frame not answered is read from the queue: every answer in it first
    pausing_ = false;
    drainedSaid_ = false;
    dispatch();
}

void Uploader::fail(const QString& message) {
    // Only the first failure is kept and signalled.
    if (!error_.isEmpty()) return;
    // Requests already in flight are not aborted: their answers are still recorded, but stopped_
    // keeps afterAnswer() from sending more.
    pending_.clear();
    error_ = message;
    stopped_ = true;
    retry_.stop();
    emit failed(message);
}

void Uploader::stop(int graceMs) {
    if (!started_) return;
    stopped_ = true;
    retry_.stop();
    // Running a local event loop means other slots, timers and deferred recordAnswers() calls may
    // run inside stop().
    if (!inFlight_.empty() && graceMs > 0) {
        QEventLoop loop;
        QTimer grace;
        grace.setSingleShot(true);
        connect(&grace, &QTimer::timeout, &loop, &QEventLoop::quit);
        for (const auto& [reply, frame] : inFlight_)
            connect(
                reply, &QNetworkReply::finished, &loop,
                [this, &loop] {
                    // Queued, so it runs after finished() has removed the reply; the loop quits
                    // once the last reply is gone.
                    if (inFlight_.empty()) loop.quit();
                },
                Qt::QueuedConnection);
        grace.start(graceMs);
        loop.exec();
    }
    // What is still under way stays waiting in the queue: sent again at the next start.
    for (auto& [reply, frame] : inFlight_) {
        // Disconnecting before the abort keeps finished() from treating the abort as a network
        // error and scheduling a retry.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    inFlight_.clear();
    pending_.clear();
    // Answers that came in during the grace period reach the queue before it is closed.
    recordAnswers();
    started_ = false;
    queue_.reset();
    archive_.reset();
    // Released last, after the queue and archive are closed.
    lock_.release();
}

} // namespace corvane
