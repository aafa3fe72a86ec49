#pragma once

#include "progress.h"
#include "window_settings.h"

#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace corvane {

// What a recording is decoded with: the options as given, and the start they make.
struct RecordingChoice {
    RecordingOptions options;
    std::optional<qint64> startMs; // none: from the file's name, or no times at all
};

// The dialog of File > Open Recording...: the recording (RecordingEdit, BrowseButton), its baud
// (BaudBox: 1200 AFSK or 9600 G3RUH) and when it began, in UTC (StartEdit; empty: read from the
// file's name), checked as the user types. StartShown says the start the log's times will take,
// Problem what is wrong. Decode asks for the decoding (decodeAsked) and leaves the dialog open:
// while the window decodes, the controls rest, Progress shows how far it got and Cancel asks to
// stop (stopAsked) and closes the dialog. The window closes it when the decoding has ended.
class RecordingDialog final : public QDialog {
    Q_OBJECT

public:
    explicit RecordingDialog(const RecordingOptions& offered, QWidget* parent = nullptr);

    // What the controls hold; nothing while any of it is not given properly.
    std::optional<RecordingChoice> choice() const;
    // Why there is no choice; empty when there is one.
    QString problem() const;

    // The decoding asked for is under way: the controls rest and the progress shows.
    void showDecoding();
    void showProgress(const LoadProgress& progress);
    bool isDecoding() const { return decoding_; }

    void accept() override;
    void reject() override;

signals:
    void decodeAsked(const corvane::RecordingChoice& choice);
    void stopAsked();

private:
    void browse();
    void check();
    QString startShown() const;

    QLineEdit* RecordingEdit;
    QPushButton* BrowseButton;
    QComboBox* BaudBox;
    QLineEdit* StartEdit;
    QLabel* StartHint;
    QLabel* StartShown;
    QLabel* Problem;
    QProgressBar* Progress;
    QDialogButtonBox* Buttons;
    bool decoding_ = false;
    QString recording_; // the one being decoded
};

} // namespace corvane
