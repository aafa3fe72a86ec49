#pragma once

#include "tnc_link.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <optional>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace corvane {

// Where to listen and what to record into.
struct ListenChoice {
    TncAddress tnc;
    QString log; // the KISS log to record into; continued when it exists
};

// A new log named by the UTC date and time ("corvane-20261213-101500.kss") in the folder of the
// last log, or in the home folder when there was none.
QString NewRecordingPath(const QString& lastLog, const QDateTime& utc);

// The dialog of File > Listen to TNC..., behind an interface so that tests can answer it.
class ListenDialog {
public:
    virtual ~ListenDialog() = default;
    // Shows the dialog modally with suggested filled in; the user's choice, or nothing when the
    // user cancels.
    virtual std::optional<ListenChoice> ask(QWidget* parent, const ListenChoice& suggested) = 0;
};

// The dialog itself: the TNC's host and KISS TCP port and the log to record into, each in a
// control named for tests (HostEdit, PortBox, LogEdit, BrowseButton, Buttons).
class ListenDialogBox final : public QDialog {
    Q_OBJECT

public:
    explicit ListenDialogBox(const ListenChoice& suggested, QWidget* parent = nullptr);

    // What the controls hold; nothing while the host or the log is not given properly.
    std::optional<ListenChoice> choice() const;

private:
    void browse();
    void check();

    QLineEdit* HostEdit;
    QSpinBox* PortBox;
    QLineEdit* LogEdit;
    QPushButton* BrowseButton;
    QDialogButtonBox* Buttons;
};

// The toolkit's dialog.
class QtListenDialog final : public ListenDialog {
public:
    std::optional<ListenChoice> ask(QWidget* parent, const ListenChoice& suggested) override;
};

} // namespace corvane
