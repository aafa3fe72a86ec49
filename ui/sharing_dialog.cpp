/*
 * Builds the sharing dialog and checks its values as the user types. typed reads each control
 * through its Check function and keeps the first reason, with a value required only while sharing
 * is on; settings, problem and check all go through it, so the OK button, the problem line and the
 * settings returned agree. Send Test Frame hands the station to the TestFrameSender, whose
 * answered signal shows the result and runs check again, which brings the button back.
 * QtSharingDialog runs the box modally and returns its settings when OK was pressed.
 */
#include "sharing_dialog.h"

#include "sids_form.h"
#include "test_frame_sender.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QLineEdit* Edit(const char* name, const QString& text, const QString& placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Wrapped and selectable with the mouse, so that a long reason or an answer can be copied.
QLabel* Note(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

SharingDialogBox::SharingDialogBox(const StationSettings& current, const std::vector<ShareRefusal>& refusals,
                                   QWidget* parent)
    : QDialog(parent), sender_(new TestFrameSender(30000, this)) {
    setObjectName(QStringLiteral("SharingDialog"));
    setWindowTitle(QStringLiteral("Sharing with the satellite team"));
    SharingEnabled = new QCheckBox(QStringLiteral("&Share each frame received live"), this);
    SharingEnabled->setObjectName(QStringLiteral("SharingEnabled"));
    SharingEnabled->setChecked(current.sharing);
    SharingCallSign = Edit("SharingCallSign", current.callSign, QStringLiteral("DL1ABC"), this);
    // A station without a position shows an empty field.
    SharingPosition = Edit("SharingPosition", current.position ? PositionText(*current.position) : QString(),
                           QStringLiteral("49.73145,8.95564 or JN49fr"), this);
    SharingPositionNote = Note("SharingPositionNote", this);
    // An ID of 0 or less is shown as empty, so the placeholder shows instead.
    SharingNorad = Edit("SharingNorad", current.noradId > 0 ? QString::number(current.noradId) : QString(),
                        QStringLiteral("NORAD catalogue number"), this);
    // An empty URL shows the default one as its placeholder.
    SharingUrl = Edit("SharingUrl", current.serverUrl, QString::fromLatin1(DefaultShareUrl), this);
    SharingProblem = Note("SharingProblem", this);
    SharingTestButton = new QPushButton(QStringLiteral("Send &Test Frame"), this);
    SharingTestButton->setObjectName(QStringLiteral("SharingTestButton"));
    SharingTestButton->setToolTip(
        QStringLiteral("Sends one frame marked as a test, no telemetry, to the server "
                       "now and shows what it answered"));
    SharingTestResult = Note("SharingTestResult", this);
    SharingRefusals = new QListWidget(this);
    SharingRefusals->setObjectName(QStringLiteral("SharingRefusals"));
    for (const ShareRefusal& refusal : refusals)
        SharingRefusals->addItem(
            QStringLiteral("Received %1: %2").arg(SidsTimestamp(refusal.receivedMs), refusal.reason));
    // An empty list gets one line saying so, not a blank box.
    if (refusals.empty()) SharingRefusals->addItem(QStringLiteral("No frame was refused."));
    SharingButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SharingButtons->setObjectName(QStringLiteral("SharingButtons"));

    auto* form = new QFormLayout;
    form->addRow(SharingEnabled);
    form->addRow(QStringLiteral("&Call sign:"), SharingCallSign);
    form->addRow(QStringLiteral("&Position:"), SharingPosition);
    form->addRow(QString(), SharingPositionNote);
    form->addRow(QStringLiteral("&NORAD ID:"), SharingNorad);
    form->addRow(QStringLiteral("Server &URL:"), SharingUrl);
    auto* refusalsLabel = new QLabel(QStringLiteral("&Latest refusals:"), this);
    refusalsLabel->setBuddy(SharingRefusals);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(SharingProblem);
    layout->addWidget(SharingTestButton, 0, Qt::AlignLeft);
    layout->addWidget(SharingTestResult);
    layout->addWidget(refusalsLabel);
    // The refusals take any height the dialog gains.
    layout->addWidget(SharingRefusals, 1);
    layout->addWidget(SharingButtons);

    connect(SharingButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(SharingButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {SharingCallSign, SharingPosition, SharingNorad, SharingUrl})
        connect(edit, &QLineEdit::textChanged, this, &SharingDialogBox::check);
    // Switching sharing on or off changes which values are required.
    connect(SharingEnabled, &QCheckBox::toggled, this, &SharingDialogBox::check);
    connect(SharingTestButton, &QPushButton::clicked, this, &SharingDialogBox::sendTestFrame);
    // Whether the server took the frame is not needed: its answer is shown either way, and check
    // enables the button again now that the sender is no longer busy.
    connect(sender_, &TestFrameSender::answered, this, [this](bool, const QString& text) {
        SharingTestResult->setText(text);
        check();
    });
    check();
}

StationSettings SharingDialogBox::typed(QString* why) const {
    StationSettings station;
    station.sharing = SharingEnabled->isChecked();
    QString reason;
    const auto note = [&](const QString& text) {
        // Only the first problem is kept; why must not be null.
        if (why->isEmpty()) *why = text;
    };
    // While sharing is off, an empty field is skipped and keeps its default, but anything typed is
    // still checked: sharing off, call sign empty and NORAD ID "abc" give the NORAD ID's reason.
    const bool required = station.sharing;
    if (const QString text = SharingCallSign->text(); required || !text.trimmed().isEmpty()) {
        if (const auto call = CheckCallSign(text, &reason))
            station.callSign = *call;
        else
            note(reason);
    }
    if (const QString text = SharingPosition->text(); required || !text.trimmed().isEmpty()) {
        // A position that fails leaves station.position empty as well as giving the reason.
        station.position = CheckPosition(text, &reason);
        if (!station.position) note(reason);
    }
    if (const QString text = SharingNorad->text(); required || !text.trimmed().isEmpty()) {
        if (const auto id = CheckNoradId(text, &reason))
            station.noradId = *id;
        else
            note(reason);
    }
    // The URL is trimmed here; the other texts go to their Check functions as typed.
    const QString url = SharingUrl->text().trimmed();
    if (!url.isEmpty() || required) {
        if (CheckServerUrl(url, &reason))
            station.serverUrl = url;
        else
            note(reason);
    }
    return station;
}

std::optional<StationSettings> SharingDialogBox::settings() const {
    QString why;
    const StationSettings station = typed(&why);
    // Any problem gives nothing, even though station holds the values that were sound.
    if (!why.isEmpty()) return std::nullopt;
    return station;
}

QString SharingDialogBox::problem() const {
    QString why;
    typed(&why);
    return why;
}

void SharingDialogBox::check() {
    QString why;
    const StationSettings station = typed(&why);
    SharingProblem->setText(why);
    SharingButtons->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty());
    // A test needs no send under way, no problem and a complete station.
    SharingTestButton->setEnabled(!sender_->busy() && why.isEmpty() && !StationIncomplete(station));
    // The note follows the position alone, shown whether or not sharing is on, and wants no
    // reason.
    const auto position = CheckPosition(SharingPosition->text(), nullptr);
    SharingPositionNote->setText(position ? QStringLiteral("Latitude %1, longitude %2 degrees")
                                                .arg(position->latitude, 0, 'f', 5)
                                                .arg(position->longitude, 0, 'f', 5)
                                          : QString());
}

void SharingDialogBox::sendTestFrame() {
    QString why;
    const StationSettings station = typed(&why);
    // The station is read again from the controls; the button is enabled only while they make a
    // sound and complete one.
    SharingTestResult->setText(
        QStringLiteral("Sending a test frame to %1...").arg(ShownUrl(station.serverUrl)));
    sender_->send(station);
    // Disables the button while the sender is busy.
    check();
}

std::optional<StationSettings> QtSharingDialog::ask(QWidget* parent, const StationSettings& current,
                                                    const std::vector<ShareRefusal>& refusals) {
    SharingDialogBox box(current, refusals, parent);
    // Cancel gives nothing; after OK, settings() checks the values once more.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.settings();
}

} // namespace corvane
