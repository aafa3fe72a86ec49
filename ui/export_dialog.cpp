/*
 * Builds the export period dialog: a check box for the whole archive and two UTC date-time edits
 * seeded with the archive's first and last times. check runs once at construction and again on
 * each change of the three controls. It enables the edits only while the box is unchecked, and
 * through choice it disables OK and shows the Problem note while From lies after To.
 * QtExportDialog::ask runs the box modally and returns its choice, or nothing when the user
 * cancels.
 */
#include "export_dialog.h"

#include "colours.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace corvane {

namespace {

constexpr char TimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// Reads seconds as a count since the epoch in UTC. For example, 86400 gives 1970-01-02 00:00:00.
QDateTime Utc(std::uint32_t seconds) {
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

QDateTimeEdit* MakeEdit(QWidget* parent, const char* name, std::uint32_t seconds) {
    auto* edit = new QDateTimeEdit(Utc(seconds), parent);
    edit->setObjectName(QLatin1String(name));
    // With UTC as the time spec, the edit shows and returns UTC rather than the machine's local
    // time.
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QLatin1String(TimeFormat));
    // The edits are bounded to the range an unsigned 32-bit count of seconds can hold, so the
    // casts in choice always fit.
    edit->setMinimumDateTime(Utc(0));
    edit->setMaximumDateTime(Utc(0xFFFFFFFFu));
    return edit;
}

} // namespace

ExportDialogBox::ExportDialogBox(const SatelliteTimeRange& span, QWidget* parent)
    : QDialog(parent), EveryFrame(new QCheckBox(QStringLiteral("&Every frame of the archive"), this)),
      FromEdit(MakeEdit(this, "FromEdit", span.first)), ToEdit(MakeEdit(this, "ToEdit", span.last)),
      Problem(new QLabel(this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(QStringLiteral("Export CSV"));
    EveryFrame->setObjectName(QStringLiteral("EveryFrame"));
    EveryFrame->setChecked(true);
    Problem->setObjectName(QStringLiteral("Problem"));
    // Problem's text takes the ChartLimit colour through its palette.
    QPalette warning = Problem->palette();
    warning.setColor(QPalette::WindowText, colours::ChartLimit);
    Problem->setPalette(warning);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Export..."));

    auto* form = new QFormLayout(this);
    form->addRow(EveryFrame);
    auto* fromLabel = new QLabel(QStringLiteral("&From (UTC):"), this);
    fromLabel->setBuddy(FromEdit);
    auto* toLabel = new QLabel(QStringLiteral("&To (UTC):"), this);
    toLabel->setBuddy(ToEdit);
    form->addRow(fromLabel, FromEdit);
    form->addRow(toLabel, ToEdit);
    auto* hint = new QLabel(QStringLiteral("Satellite time, both ends included."), this);
    // Disabled so that it draws greyed, marking it as a hint rather than a control.
    hint->setEnabled(false);
    form->addRow(QString(), hint);
    form->addRow(QString(), Problem);
    form->addRow(Buttons);

    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(EveryFrame, &QCheckBox::toggled, this, &ExportDialogBox::check);
    connect(FromEdit, &QDateTimeEdit::dateTimeChanged, this, &ExportDialogBox::check);
    connect(ToEdit, &QDateTimeEdit::dateTimeChanged, this, &ExportDialogBox::check);
    check();
}

std::optional<SatelliteTimeRange> ExportDialogBox::choice() const {
    // With the box checked, the result is a default SatelliteTimeRange, not the times shown in the
    // edits.
    if (EveryFrame->isChecked()) return SatelliteTimeRange{};
    const qint64 from = FromEdit->dateTime().toSecsSinceEpoch(), to = ToEdit->dateTime().toSecsSinceEpoch();
    // Equal ends are accepted: from == to is a one-second period. Only a start after the end gives
    // nothing.
    if (from > to) return std::nullopt;
    return SatelliteTimeRange{std::uint32_t(from), std::uint32_t(to)};
}

void ExportDialogBox::check() {
    FromEdit->setEnabled(!EveryFrame->isChecked());
    ToEdit->setEnabled(!EveryFrame->isChecked());
    // The rule lives in choice alone. check only reads whether choice has a value, so OK is
    // enabled exactly when choice would return a period.
    const bool ok = choice().has_value();
    Problem->setText(ok ? QString() : QStringLiteral("The period ends before it begins."));
    Problem->setVisible(!ok);
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

std::optional<SatelliteTimeRange> QtExportDialog::ask(QWidget* parent, const SatelliteTimeRange& span) {
    ExportDialogBox box(span, parent);
    // choice is read after exec returns, while the box still exists. Any result other than
    // Accepted counts as a cancel.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.choice();
}

} // namespace corvane
