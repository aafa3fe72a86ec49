#include "listen_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace corvane {

QString NewRecordingPath(const QString& lastLog, const QDateTime& utc) {
    const QString folder = lastLog.isEmpty() ? QDir::homePath() : QFileInfo(lastLog).absolutePath();
    const QString name =
        QStringLiteral("corvane-%1.kss").arg(utc.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    return QDir(folder).filePath(name);
}

namespace {

// A host as typed: blanks around it and the brackets of an IPv6 address do not count.
QString TypedHost(const QString& text) {
    QString host = text.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return host;
}

} // namespace

ListenDialogBox::ListenDialogBox(const ListenChoice& suggested, QWidget* parent)
    : QDialog(parent), HostEdit(new QLineEdit(suggested.tnc.host, this)), PortBox(new QSpinBox(this)),
      LogEdit(new QLineEdit(suggested.log, this)),
      BrowseButton(new QPushButton(QStringLiteral("Browse..."), this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName(QStringLiteral("ListenDialog"));
    setWindowTitle(QStringLiteral("Listen to TNC"));
    HostEdit->setObjectName(QStringLiteral("HostEdit"));
    PortBox->setObjectName(QStringLiteral("PortBox"));
    PortBox->setRange(1, 65535);
    PortBox->setValue(suggested.tnc.port);
    LogEdit->setObjectName(QStringLiteral("LogEdit"));
    LogEdit->setMinimumWidth(360);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    Buttons->setObjectName(QStringLiteral("Buttons"));
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Listen"));

    auto* logRow = new QHBoxLayout;
    logRow->addWidget(LogEdit);
    logRow->addWidget(BrowseButton);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("TNC host:"), HostEdit);
    form->addRow(QStringLiteral("KISS TCP port:"), PortBox);
    form->addRow(QStringLiteral("Record into:"), logRow);
    auto* hint =
        new QLabel(QStringLiteral("A log that exists is continued; the CSV is written beside it."), this);
    hint->setEnabled(false);
    form->addRow(QString(), hint);
    form->addRow(Buttons);

    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BrowseButton, &QPushButton::clicked, this, &ListenDialogBox::browse);
    connect(HostEdit, &QLineEdit::textChanged, this, &ListenDialogBox::check);
    connect(LogEdit, &QLineEdit::textChanged, this, &ListenDialogBox::check);
    check();
}

std::optional<ListenChoice> ListenDialogBox::choice() const {
    const QString host = TypedHost(HostEdit->text());
    const QString log = LogEdit->text().trimmed();
    if (!IsTncHost(host) || log.isEmpty()) return std::nullopt;
    return ListenChoice{{host, quint16(PortBox->value())}, log};
}

// The log is appended to, so choosing one that exists asks for no confirmation.
void ListenDialogBox::browse() {
    const QString log = QFileDialog::getSaveFileName(this, QStringLiteral("Record into"), LogEdit->text(),
                                                     QStringLiteral("Log Files (*.kss);;All Files (*.*)"),
                                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (!log.isEmpty()) LogEdit->setText(log);
}

void ListenDialogBox::check() {
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(choice().has_value());
}

std::optional<ListenChoice> QtListenDialog::ask(QWidget* parent, const ListenChoice& suggested) {
    ListenDialogBox box(suggested, parent);
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.choice();
}

} // namespace corvane
