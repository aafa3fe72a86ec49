/*
 * Shows, below the frame on screen, which observers heard the frames of its satellite time, read
 * from the archive on a thread of its own and hidden when there are none. The model's frameShown
 * signal, or the arrival of the frame being shown, leads to lookUp, which starts the worker or,
 * while one runs, keeps only the latest request in next_. The worker reads the archive, formats
 * the text with HeardText and posts it back through handOver_ to finished. finished starts a
 * request that waited instead of showing a text that is already stale; otherwise it sets the label
 * and emits shown.
 */
#include "observer_line.h"

#include "archive.h"
#include "log_model.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include <thread>

namespace corvane {

namespace {

// The stations of the frames of one satellite time, the earliest first; none when the archive is
// missing, older than the observers or fails (the line then says nothing).
std::vector<std::pair<QString, qint64>> ReadHeard(const QString& path, std::uint32_t satelliteTime) {
    std::vector<std::pair<QString, qint64>> heard;
    // No archive in use, or none on disk: nothing to look up, and the line is hidden.
    if (path.isEmpty() || !QFileInfo::exists(path)) return heard;
    Archive archive;
    // open answers with an error when it fails; the line then says nothing.
    if (archive.open(path, Archive::ReadOnly, 200)) return heard;
    QSqlQuery query(archive.database());
    query.setForwardOnly(true);
    // One frame may be heard by several observers; the ties in time are ordered by name so the
    // text does not change from one look-up to the next.
    query.prepare(QStringLiteral(
        "SELECT o.name, h.received_ms FROM frame f JOIN heard h ON h.frame = f.id JOIN "
        "observer o ON o.id = h.observer WHERE f.sat_time = ? ORDER BY h.received_ms, o.name"));
    // Widened to qint64 so that every 32-bit satellite time binds as the same non-negative number.
    query.addBindValue(qint64(satelliteTime));
    if (!query.exec()) return heard;
    while (query.next())
        heard.emplace_back(query.value(0).toString(), query.value(1).toLongLong());
    return heard;
}

} // namespace

// The look-up's thread, joined before the next starts and when the line goes.
struct ObserverLine::Worker {
    std::thread thread;
    ~Worker() {
        if (thread.joinable()) thread.join();
    }
};

ObserverLine::ObserverLine(const LogModel& model, std::function<QString()> archivePath, QWidget* parent)
    : QLabel(parent), model_(model), archivePath_(std::move(archivePath)),
      worker_(std::make_shared<Worker>()) {
    setObjectName(QStringLiteral("ObserverLine"));
    hide();
    connect(&model_, &LogModel::frameShown, this, &ObserverLine::frameShown);
    // A negative shownFrame is taken as 0. When first is 10 and count is 5, a shown frame of 10 to
    // 14 is looked up again now that it is held.
    connect(&model_, &LogModel::framesArrived, this, [this](std::size_t first, std::size_t count) {
        const auto shown = std::size_t(std::max(model_.shownFrame(), 0));
        if (shown >= first && shown < first + count) frameShown(int(shown));
    });
}

// Defined here, where Worker is whole. worker_ is declared after handOver_, so it goes first and
// its thread is joined while handOver_ can still take a post.
ObserverLine::~ObserverLine() = default;

QString ObserverLine::HeardText(const std::vector<std::pair<QString, qint64>>& heard) {
    // No stations: an empty text, which hides the line.
    if (heard.empty()) return {};
    QStringList who;
    // Each station becomes its name and UTC time; an empty name is "the network", so one unnamed
    // pair gives "Heard by the network 14:05:09 UTC".
    for (const auto& [observer, ms] : heard)
        who << QStringLiteral("%1 %2").arg(
            observer.isEmpty() ? QStringLiteral("the network") : observer,
            QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("HH:mm:ss")));
    return QStringLiteral("Heard by %1 UTC").arg(who.join(QStringLiteral(", ")));
}

void ObserverLine::frameShown(int frame) {
    // Frames count from 1 up to frameCount; any other number empties and hides the line through
    // finished.
    if (frame < 1 || std::size_t(frame) > model_.frameCount()) {
        finished(QString());
        return;
    }
    // A frame of the archive still being read is looked up once it arrives.
    if (const auto shown = model_.frameAt(std::size_t(frame))) lookUp(shown->time);
}

void ObserverLine::lookUp(std::uint32_t satelliteTime) {
    const QString path = archivePath_ ? archivePath_() : QString();
    // Only the latest request waits: one asked for earlier and not yet started is overwritten.
    if (busy_) {
        next_ = {path, satelliteTime};
        return;
    }
    start(path, satelliteTime);
}

void ObserverLine::start(const QString& path, std::uint32_t satelliteTime) {
    busy_ = true;
    // The join is brief, since the thread ends right after its post.
    if (worker_->thread.joinable()) worker_->thread.join(); // it has handed its text over already
    // path and satelliteTime are copied into the thread; the line itself is reached only through
    // the post, on the line's side.
    worker_->thread = std::thread([this, path, satelliteTime] {
        const QString text = HeardText(ReadHeard(path, satelliteTime));
        handOver_.post([this, text] { finished(text); });
    });
}

void ObserverLine::finished(const QString& text) {
    busy_ = false;
    // A request that came in meanwhile makes this text stale, so it is dropped and the waiting
    // look-up starts.
    if (next_) {
        const auto [path, time] = *next_;
        next_.reset();
        start(path, time);
        return;
    }
    setText(text);
    setToolTip(text);
    setVisible(!text.isEmpty());
    emit shown(text);
}

} // namespace corvane
