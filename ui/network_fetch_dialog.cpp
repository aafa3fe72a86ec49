/*
 * Runs the dialog that fetches a satellite's telemetry frames into the archive. request checks the
 * fields in turn and stops at the first failure, which Status shows. fetch saves or clears the
 * kept token, then gives the download to the shared JobLane as a job that opens the archive
 * itself. running toggles the buttons and the mine_ flag, which decides whether Stop and the
 * lane's progress concern this dialog. Each ending, done, stopped or failed, goes out through
 * fetched with the status text.
 */
#include "network_fetch_dialog.h"

#include "job_lane.h"
#include "network_frames.h"
#include "network_token.h"
#include "station_settings.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QString Outcome(const FetchResult& r) {
    // For example, 3 pages with 200 added, 5 duplicates and 2 dropped read "3 pages: 200 telemetry
    // frames added, 5 duplicates skipped, 2 left out".
    const QString counts =
        QStringLiteral("%1 pages: %2 telemetry frames added, %3 duplicates skipped, %4 left out")
            .arg(r.pages)
            .arg(r.stored.added)
            .arg(r.stored.duplicates)
            .arg(r.stored.stats.dropped);
    switch (r.status) {
    case FetchResult::Done:
        return QStringLiteral("Done. %1.").arg(counts);
    case FetchResult::Stopped:
        return QStringLiteral("Stopped; kept what came: %1.").arg(counts);
    // Every other status is a failure: its error comes first, and the counts still say what was
    // stored before it.
    default:
        return QStringLiteral("%1\nKept what came before: %2.").arg(r.error, counts);
    }
}

} // namespace

NetworkFetchDialog::NetworkFetchDialog(JobLane& lane, std::function<QString()> archivePath, int noradId,
                                       QWidget* parent)
    : QDialog(parent), lane_(lane), archivePath_(std::move(archivePath)), NoradEdit(new QLineEdit(this)),
      UrlEdit(new QLineEdit(QString::fromLatin1(DefaultNetworkUrl), this)), TokenEdit(new QLineEdit(this)),
      KeepToken(
          new QCheckBox(QStringLiteral("&Keep the token for the next time (readable by you alone)"), this)),
      FromEdit(new QLineEdit(this)), Progress(new QProgressBar(this)), Status(new QLabel(this)),
      FetchButton(new QPushButton(QStringLiteral("&Fetch"), this)),
      StopButton(new QPushButton(QStringLiteral("&Stop"), this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Close, this)) {
    setWindowTitle(QStringLiteral("Fetch Network Frames"));
    NoradEdit->setObjectName(QStringLiteral("NoradEdit"));
    UrlEdit->setObjectName(QStringLiteral("UrlEdit"));
    TokenEdit->setObjectName(QStringLiteral("TokenEdit"));
    KeepToken->setObjectName(QStringLiteral("KeepToken"));
    FromEdit->setObjectName(QStringLiteral("FromEdit"));
    Progress->setObjectName(QStringLiteral("Progress"));
    Status->setObjectName(QStringLiteral("Status"));
    FetchButton->setObjectName(QStringLiteral("FetchButton"));
    StopButton->setObjectName(QStringLiteral("StopButton"));
    Buttons->setObjectName(QStringLiteral("Buttons"));

    // An ID of zero or less leaves the box empty.
    if (noradId > 0) NoradEdit->setText(QString::number(noradId));
    TokenEdit->setEchoMode(QLineEdit::Password);
    QString why;
    const auto kept = LoadNetworkToken(&why);
    TokenEdit->setText(kept.value_or(QString()));
    // Ticked only when a non-empty token was kept; whatever the load wrote to why shows in Status.
    KeepToken->setChecked(kept && !kept->isEmpty());
    FromEdit->setPlaceholderText(QStringLiteral("after the last fetch (or 2026-12-01T00:00:00Z)"));
    Status->setWordWrap(true);
    Status->setText(why);
    // A 0 to 0 range makes the bar a busy indicator with no known end.
    Progress->setRange(0, 0);
    Progress->hide();
    StopButton->setEnabled(false);
    Buttons->addButton(FetchButton, QDialogButtonBox::ActionRole);
    Buttons->addButton(StopButton, QDialogButtonBox::ActionRole);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&NORAD ID:"), NoradEdit);
    form->addRow(QStringLiteral("&Telemetry endpoint:"), UrlEdit);
    form->addRow(QStringLiteral("API t&oken (SatNOGS DB profile page):"), TokenEdit);
    form->addRow(QString(), KeepToken);
    form->addRow(QStringLiteral("Heard &from (UTC):"), FromEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Progress);
    layout->addWidget(Status);
    layout->addWidget(Buttons);

    connect(FetchButton, &QPushButton::clicked, this, &NetworkFetchDialog::fetch);
    // A job cancelled hands no result on: what its pages stored stays in the archive.
    connect(StopButton, &QPushButton::clicked, this, [this] {
        // Acts only while this dialog's own job is running.
        if (!mine_) return;
        lane_.cancel();
        running(false);
        Status->setText(QStringLiteral("Stopped; the pages fetched so far are kept."));
        emit fetched(Status->text());
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The lane reports every job's progress; showProgress passes on only this dialog's.
    connect(&lane_, &JobLane::progress, this, &NetworkFetchDialog::showProgress);
}

std::optional<FetchRequest> NetworkFetchDialog::request() {
    FetchRequest r;
    QString why;
    const auto norad = CheckNoradId(NoradEdit->text().trimmed(), &why);
    // Each check runs only if the one before it passed, so why holds the first failure's reason.
    const auto url = norad ? CheckNetworkUrl(UrlEdit->text(), &why) : std::nullopt;
    const auto token = url ? CheckNetworkToken(TokenEdit->text(), &why) : std::nullopt;
    std::optional<qint64> from;
    if (token && !FromEdit->text().trimmed().isEmpty()) {
        from = ReadZonedTime(FromEdit->text().trimmed(), &why);
        // The reader's reason gives way to one message that shows the expected form.
        if (!from)
            why = QStringLiteral("Heard from: give an ISO 8601 time with its zone, 2026-12-01T00:00:00Z.");
    }
    // An empty From field is no error: fromMs stays empty, which the placeholder presents as after
    // the last fetch.
    if (!token || (!FromEdit->text().trimmed().isEmpty() && !from)) {
        Status->setText(why);
        return std::nullopt;
    }
    r.noradId = *norad;
    r.endpoint = *url;
    r.token = *token;
    r.fromMs = from;
    return r;
}

void NetworkFetchDialog::fetch() {
    auto r = request();
    if (!r) return;
    // An unticked box saves an empty token in place of a kept one, and a failed save stops the
    // fetch before any job starts.
    if (const auto failed = SaveNetworkToken(KeepToken->isChecked() ? r->token : QString())) {
        Status->setText(*failed);
        return;
    }
    const QString path = archivePath_();
    // The finishing handler may run after the dialog is gone; the guarded pointer makes it do
    // nothing then.
    QPointer<NetworkFetchDialog> self(this);
    const bool started = lane_.start<FetchResult>(
        QStringLiteral("fetching the network's frames into %1").arg(path),
        [path, request = *r](const ProgressReport& report) {
            FetchResult result;
            Archive archive;
            if (const auto error = archive.open(path, Archive::CreateOrOpen)) {
                result.status = FetchResult::CannotWrite;
                result.error = *error;
                return result;
            }
            FetchRequest reported = request;
            // Each fetch progress becomes a lane report: the fetcher's waiting message if it gave
            // one, otherwise counts such as "4 pages, 350 frames". What report returns is handed
            // back to the fetcher.
            reported.progress = [&report](const FetchProgress& p) {
                const QString what = p.waiting.isEmpty()
                                         ? QStringLiteral("%1 pages, %2 frames").arg(p.pages).arg(p.frames)
                                         : p.waiting;
                return report({LoadProgress::Reading, what, p.frames, 0});
            };
            return FetchNetworkFrames(archive, reported);
        },
        [self](FetchResult& result) {
            if (!self) return;
            self->running(false);
            self->Status->setText(Outcome(result));
            emit self->fetched(self->Status->text());
        });
    // The lane refuses a job while another is running, and the message names the busy one.
    if (!started) {
        Status->setText(
            QStringLiteral("The archive is busy with %1: fetch when it is done.").arg(lane_.running()));
        return;
    }
    running(true);
}

void NetworkFetchDialog::running(bool on) {
    mine_ = on;
    Progress->setVisible(on);
    FetchButton->setEnabled(!on);
    StopButton->setEnabled(on);
    if (on) Status->setText(QStringLiteral("Asking %1 ...").arg(ShownUrl(UrlEdit->text())));
}

void NetworkFetchDialog::showProgress(const LoadProgress& progress) {
    // The job's progress carries its display text in the report's path field, as the lambda in
    // fetch fills it.
    if (mine_) Status->setText(progress.path);
}

} // namespace corvane
