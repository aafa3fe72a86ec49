/*
 * Asks where to listen for KISS frames and which log to record into. Every text change runs
 * check(), which asks problem() for the first fault and shows it, then enables Listen only when
 * there is none. choice() repeats the same test, so it never returns values that problem()
 * rejects. QtListenDialog runs the box modally and reads choice() once the box closes.
 * NewRecordingPath suggests a fresh log name.
 */
#include "listen_dialog.h"

#include "colours.h"
#include "dialog_notes.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvane {

// The time is converted to UTC before formatting, so a local time of 11:15:00 at UTC+1 yields
// "corvane-…-101500.kss". An empty folder falls back to the home folder.
QString NewRecordingPath(const QString& folder, const QDateTime& utc) {
    const QString name =
        QStringLiteral("corvane-%1.kss").arg(utc.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(name);
}

namespace {

// A host as typed: blanks around it and the brackets of an IPv6 address do not count.
QString TypedHost(const QString& text) {
    QString host = text.trimmed();
    // Brackets are stripped only when the host both starts and ends with one: "[::1]" becomes
    // "::1", but "[::1" is left unchanged.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return host;
}

// A port as typed: blanks around it do not count.
std::optional<quint16> TypedPort(const QString& text) {
    return ParseTncPort(QStringView(text).trimmed());
}

} // namespace

// The port is shown as decimal text; the dialog works only with the texts of its edits from here
// on.
ListenDialogBox::ListenDialogBox(const ListenChoice& suggested, QWidget* parent)
    : QDialog(parent), HostEdit(new QLineEdit(suggested.tnc.host, this)),
      PortEdit(new QLineEdit(QString::number(suggested.tnc.port), this)),
      LogEdit(new QLineEdit(suggested.log, this)),
      BrowseButton(new QPushButton(QStringLiteral("&Browse..."), this)),
      Problem(NewNote(QStringLiteral("Problem"), this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("ListenDialog"));
    setWindowTitle(QStringLiteral("Listen to TNC"));
    HostEdit->setObjectName(QStringLiteral("HostEdit"));
    PortEdit->setObjectName(QStringLiteral("PortEdit"));
    // Five characters are enough for 65535, the largest port.
    PortEdit->setMaxLength(5);
    LogEdit->setObjectName(QStringLiteral("LogEdit"));
    LogEdit->setMinimumWidth(360);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    QPalette warning = Problem->palette();
    warning.setColor(QPalette::WindowText, colours::ChartLimit);
    Problem->setPalette(warning);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    // Only the label changes, to "Listen"; the button still emits accepted.
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Listen"));

    auto* logRow = new QHBoxLayout;
    logRow->addWidget(LogEdit);
    logRow->addWidget(BrowseButton);
    auto* form = new QFormLayout(this);
    auto* hostLabel = new QLabel(QStringLiteral("TNC &host:"), this);
    // The buddy makes the label's & shortcut move focus to its edit.
    hostLabel->setBuddy(HostEdit);
    auto* portLabel = new QLabel(QStringLiteral("KISS TCP &port:"), this);
    portLabel->setBuddy(PortEdit);
    auto* logLabel = new QLabel(QStringLiteral("&Record into:"), this);
    logLabel->setBuddy(LogEdit);
    form->addRow(hostLabel, HostEdit);
    form->addRow(portLabel, PortEdit);
    form->addRow(logLabel, logRow);
    form->addRow(QString(),
                 NewNote(QStringLiteral("Hint"), this,
                         QStringLiteral("A log that exists is continued; the CSV is written beside it.")));
    form->addRow(QString(), Problem);
    form->addRow(Buttons);

    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BrowseButton, &QPushButton::clicked, this, &ListenDialogBox::browse);
    // Any edit in the three fields judges the whole form again.
    for (QLineEdit* edit : {HostEdit, PortEdit, LogEdit})
        connect(edit, &QLineEdit::textChanged, this, &ListenDialogBox::check);
    // The suggested values are judged before the dialog shows, so Listen starts disabled when they
    // are invalid.
    check();
}

QString ListenDialogBox::problem() const {
    // The checks run in a fixed order (host, port, log, folder, writability), and only the first
    // fault is reported.
    if (!IsTncHost(TypedHost(HostEdit->text())))
        return QStringLiteral("Give the TNC's host: a name or an address, without blanks (e.g. 127.0.0.1).");
    if (!TypedPort(PortEdit->text()))
        return QStringLiteral("The port is a number from 1 to 65535 (usually 8001).");
    const QString log = LogEdit->text().trimmed();
    if (log.isEmpty()) return QStringLiteral("Give the log to record into.");
    // absolutePath resolves a relative log name against the current directory.
    const QFileInfo folder(QFileInfo(log).absolutePath());
    if (!folder.isDir()) return QStringLiteral("The folder %1 does not exist.").arg(folder.filePath());
    // A log that exists and can be written is accepted even in a folder that takes no new files,
    // because it is appended to.
    if (!folder.isWritable() && !QFileInfo(log).isWritable())
        return QStringLiteral("The folder %1 takes no new files.").arg(folder.filePath());
    return {};
}

std::optional<ListenChoice> ListenDialogBox::choice() const {
    // Because problem() is empty here, the port has already parsed, and dereferencing the optional
    // on the next line is sound.
    if (!problem().isEmpty()) return std::nullopt;
    return ListenChoice{{TypedHost(HostEdit->text()), *TypedPort(PortEdit->text())},
                        LogEdit->text().trimmed()};
}

// The log is appended to, so choosing one that exists asks for no confirmation.
void ListenDialogBox::browse() {
    // The file dialog opens at the current text.
    const QString log = QFileDialog::getSaveFileName(this, QStringLiteral("Record into"), LogEdit->text(),
                                                     QStringLiteral("Log Files (*.kss);;All Files (*)"),
                                                     nullptr, QFileDialog::DontConfirmOverwrite);
    // Cancelling the file dialog returns an empty name and leaves the field as it was.
    if (!log.isEmpty()) LogEdit->setText(log);
}

void ListenDialogBox::check() {
    const QString why = problem();
    Problem->setText(why);
    Problem->setVisible(!why.isEmpty());
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty());
    GrowToShowNotes(*this);
}

std::optional<ListenChoice> QtListenDialog::ask(QWidget* parent, const ListenChoice& suggested) {
    ListenDialogBox box(suggested, parent);
    // Cancel or Escape gives nothing; otherwise the choice is read while the box still exists.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.choice();
}

} // namespace corvane
