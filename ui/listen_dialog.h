#pragma once

#include "tnc_link.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// Where to listen and what to record into.
struct ListenChoice {
    TncAddress tnc;
    QString log; // the KISS log to record into; continued when it exists
};

// A new log named by the UTC date and time ("corvane-20261213-101500.kss") in folder, or in the
// home folder when none is given.
QString NewRecordingPath(const QString& folder, const QDateTime& utc);

// The dialog of File > Listen to TNC..., behind an interface so that tests can answer it.
class ListenDialog {
public:
    virtual ~ListenDialog() = default;
    // Shows the dialog modally with suggested filled in; the user's choice, or nothing when the
    // user cancels.
    virtual std::optional<ListenChoice> ask(QWidget* parent, const ListenChoice& suggested) = 0;
};

// The dialog itself: the TNC's host and KISS TCP port and the log to record into, each in a
// control named for tests (HostEdit, PortEdit, LogEdit, BrowseButton, Buttons), checked as the
// user types: a host name or address without blanks, a port from 1 to 65535 in plain digits, a
// log in a folder that exists and takes new files. What is wrong shows in the line Problem.
class ListenDialogBox final : public QDialog {
    Q_OBJECT

public:
    explicit ListenDialogBox(const ListenChoice& suggested, QWidget* parent = nullptr);

    // What the controls hold; nothing while any of it is not given properly.
    std::optional<ListenChoice> choice() const;
    // Why there is no choice; empty when there is one.
    QString problem() const;

private:
    void browse();
    void check();

    QLineEdit* HostEdit;
    QLineEdit* PortEdit;
    QLineEdit* LogEdit;
    QPushButton* BrowseButton;
    QLabel* Problem;
    QDialogButtonBox* Buttons;
};

// The toolkit's dialog.
class QtListenDialog final : public ListenDialog {
public:
    std::optional<ListenChoice> ask(QWidget* parent, const ListenChoice& suggested) override;
};

} // namespace corvane
