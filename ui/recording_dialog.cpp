/*
 * Builds the Open Recording dialog and keeps its checks up to date as the user types. Each edit of
 * the recording or the start runs check, which shows problem and startShown and enables Decode
 * only when there is no problem and no decoding under way. accept emits decodeAsked with choice
 * and leaves the dialog open; showDecoding then rests the controls, and showProgress turns each
 * report into the bar. reject asks to stop only while decoding. A start typed is read by
 * ParseStartTime, and one left empty from the file's name by StartFromFileName.
 */
#include "recording_dialog.h"

#include "colours.h"
#include "dialog_notes.h"
#include "recording_start.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace corvane {

namespace {

// Milliseconds since the epoch, shown in UTC: 0 gives "1970-01-01 00:00:00 UTC".
QString UtcText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

// The buddy lets the label's & key move the focus to its control.
QLabel* NewLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

RecordingDialog::RecordingDialog(const RecordingOptions& offered, QWidget* parent)
    : QDialog(parent), RecordingEdit(new QLineEdit(offered.recording, this)),
      BrowseButton(new QPushButton(QStringLiteral("&Browse..."), this)), BaudBox(new QComboBox(this)),
      StartEdit(new QLineEdit(offered.start, this)), StartHint(NewNote(QStringLiteral("StartHint"), this)),
      StartShown(NewNote(QStringLiteral("StartShown"), this)),
      Problem(NewNote(QStringLiteral("Problem"), this)), Progress(new QProgressBar(this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("RecordingDialog"));
    setWindowTitle(QStringLiteral("Open Recording"));
    RecordingEdit->setObjectName(QStringLiteral("RecordingEdit"));
    RecordingEdit->setMinimumWidth(360);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BaudBox->setObjectName(QStringLiteral("BaudBox"));
    BaudBox->addItem(QStringLiteral("1200 baud (AFSK 1200/2200 Hz)"), 1200);
    BaudBox->addItem(QStringLiteral("9600 baud (G3RUH)"), 9600);
    // Any baud offered other than 9600 is shown as 1200.
    BaudBox->setCurrentIndex(offered.baud == 9600 ? 1 : 0);
    StartEdit->setObjectName(QStringLiteral("StartEdit"));
    StartEdit->setPlaceholderText(QStringLiteral("from the file's name"));
    StartHint->setText(QStringLiteral("In UTC, as 2026-11-30T21:04:11Z (a time with an offset such as +01:00 "
                                      "is turned into UTC). Empty: read from the file's name."));
    // The problem is drawn in the warning colour.
    QPalette warning = Problem->palette();
    warning.setColor(QPalette::WindowText, colours::ChartLimit);
    Problem->setPalette(warning);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->hide();
    Buttons->setObjectName(QStringLiteral("Buttons"));
    // Decode does not close the dialog: accept is overridden to emit decodeAsked.
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Decode"));

    auto* recordingRow = new QHBoxLayout;
    recordingRow->addWidget(RecordingEdit);
    recordingRow->addWidget(BrowseButton);
    auto* form = new QFormLayout(this);
    form->addRow(NewLabel(QStringLiteral("&Recording:"), RecordingEdit, this), recordingRow);
    form->addRow(NewLabel(QStringLiteral("B&aud:"), BaudBox, this), BaudBox);
    form->addRow(NewLabel(QStringLiteral("&Began at (UTC):"), StartEdit, this), StartEdit);
    form->addRow(QString(), StartHint);
    form->addRow(QString(), StartShown);
    form->addRow(QString(), Problem);
    form->addRow(Progress);
    form->addRow(Buttons);

    connect(Buttons, &QDialogButtonBox::accepted, this, &RecordingDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &RecordingDialog::reject);
    connect(BrowseButton, &QPushButton::clicked, this, &RecordingDialog::browse);
    // The baud is left out here, as no baud can make a problem or change the start.
    for (QLineEdit* edit : {RecordingEdit, StartEdit})
        connect(edit, &QLineEdit::textChanged, this, &RecordingDialog::check);
    // Run once at the start, so that an offered recording that is empty or missing shows its
    // problem and Decode is disabled.
    check();
}

// The checks run in order and the first failing one is the answer, on the trimmed text; an empty
// start is allowed.
QString RecordingDialog::problem() const {
    const QString recording = RecordingEdit->text().trimmed();
    if (recording.isEmpty()) return QStringLiteral("Give the recording to decode (WAV, FLAC or OGG).");
    const QFileInfo file(recording);
    if (!file.exists()) return QStringLiteral("The file %1 does not exist.").arg(recording);
    if (!file.isFile()) return QStringLiteral("%1 is not a file.").arg(recording);
    if (!file.isReadable()) return QStringLiteral("The file %1 cannot be read.").arg(recording);
    const QString start = StartEdit->text().trimmed();
    if (!start.isEmpty() && !ParseStartTime(start))
        return QStringLiteral("The start is an ISO 8601 time such as 2026-11-30T21:04:11Z, or empty.");
    return {};
}

std::optional<RecordingChoice> RecordingDialog::choice() const {
    // problem() is the only gate, so choice and the Decode button never disagree.
    if (!problem().isEmpty()) return std::nullopt;
    RecordingChoice chosen;
    chosen.options = {RecordingEdit->text().trimmed(), BaudBox->currentData().toInt(),
                      StartEdit->text().trimmed()};
    // An empty start leaves startMs empty.
    if (!chosen.options.start.isEmpty()) chosen.startMs = ParseStartTime(chosen.options.start);
    return chosen;
}

// The start the log's times will take, said in UTC, or that it will have none.
QString RecordingDialog::startShown() const {
    const QString start = StartEdit->text().trimmed();
    if (!start.isEmpty()) {
        const auto ms = ParseStartTime(start);
        // A start that cannot be read says nothing here, as Problem already says why.
        return ms ? QStringLiteral("The log's times begin at %1.").arg(UtcText(*ms)) : QString();
    }
    const QString recording = RecordingEdit->text().trimmed();
    // No recording yet: nothing to say about its start.
    if (recording.isEmpty()) return {};
    if (const auto ms = StartFromFileName(recording))
        return QStringLiteral("From the file's name, the log's times begin at %1.").arg(UtcText(*ms));
    return QStringLiteral("The file's name holds no time: without a start the log has no times, and its "
                          "frames cannot be shared.");
}

void RecordingDialog::check() {
    const QString why = problem();
    Problem->setText(why);
    Problem->setVisible(!why.isEmpty());
    const QString shown = startShown();
    StartShown->setText(shown);
    StartShown->setVisible(!shown.isEmpty());
    // Decode stays off during a decoding even when every value is sound.
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty() && !decoding_);
    GrowToShowNotes(*this);
}

// A start belongs to one recording: another one chosen goes without it.
void RecordingDialog::browse() {
    const QString chosen =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open Recording"), RecordingEdit->text(),
                                     QStringLiteral("Recordings (*.wav *.flac *.ogg);;All Files (*)"));
    // A cancelled file dialog, or the same file chosen again, keeps the start as typed.
    if (chosen.isEmpty() || chosen == RecordingEdit->text().trimmed()) return;
    RecordingEdit->setText(chosen);
    // Clearing emits textChanged, so check runs for the new recording.
    StartEdit->clear();
}

void RecordingDialog::accept() {
    // A second Decode while one runs does nothing; the dialog stays open either way.
    if (decoding_) return;
    if (const auto chosen = choice()) emit decodeAsked(*chosen);
}

void RecordingDialog::reject() {
    // Escape and closing the window also come here; stopAsked goes out only while decoding, and
    // decoding_ is reset so a later reject does not ask again.
    if (decoding_) emit stopAsked();
    decoding_ = false;
    QDialog::reject();
}

void RecordingDialog::showDecoding() {
    decoding_ = true;
    // Kept to tell the demodulating reports from the reading ones in showProgress.
    recording_ = RecordingEdit->text().trimmed();
    for (QWidget* control : {static_cast<QWidget*>(RecordingEdit), static_cast<QWidget*>(BrowseButton),
                             static_cast<QWidget*>(BaudBox), static_cast<QWidget*>(StartEdit)})
        control->setEnabled(false);
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    Progress->setRange(0, 0); // busy until the first report
    Progress->setFormat(QStringLiteral("Starting\u2026"));
    Progress->show();
    // The focus goes to Cancel, the one button that still acts.
    Buttons->button(QDialogButtonBox::Cancel)->setFocus(Qt::OtherFocusReason);
}

void RecordingDialog::showProgress(const LoadProgress& progress) {
    // Reports that come before showDecoding or after a reject are ignored.
    if (!decoding_) return;
    // With no total the bar is full; done 30 of total 120 gives 25.
    const int percent = progress.total > 0 ? int(progress.done * 100 / progress.total) : 100;
    // The recording is demodulated, then the new log read for its CSV.
    const QString doing = progress.phase == LoadProgress::Writing ? QStringLiteral("Writing %1")
                          : progress.path == recording_           ? QStringLiteral("Demodulating %1")
                                                                  : QStringLiteral("Reading %1");
    Progress->setRange(0, 100);
    Progress->setValue(percent);
    // The bar replaces %p with the percent, so the format reads, for one, "Demodulating pass.wav…
    // 25 %".
    Progress->setFormat(QStringLiteral("%1\u2026 %p %").arg(doing.arg(QFileInfo(progress.path).fileName())));
}

} // namespace corvane
