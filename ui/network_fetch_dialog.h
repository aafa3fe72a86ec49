#pragma once

#include "network_fetch.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace corvane {

class JobLane;
struct LoadProgress;

// Archive > Fetch Network Frames...: the satellite's NORAD ID, the telemetry endpoint, the API
// token (shown as dots; kept for the next time only when asked, in a file only the user may
// read) and, optionally, the first reception time; Fetch runs the fetch in the archive's lane
// with its progress shown, Stop ends it with what was stored kept. Controls are named for tests
// (NoradEdit, UrlEdit, TokenEdit, KeepToken, FromEdit, Progress, Status, FetchButton,
// StopButton, Buttons).
class NetworkFetchDialog final : public QDialog {
    Q_OBJECT

public:
    // The archive's file is asked for at each fetch (another may be chosen meanwhile).
    NetworkFetchDialog(JobLane& lane, std::function<QString()> archivePath, int noradId,
                       QWidget* parent = nullptr);

    // The request the controls make; nothing, with the reason in the Status line, when they make none.
    std::optional<FetchRequest> request();
    void fetch();

signals:
    // A fetch ended (whole or not) and its outcome is in the Status line.
    void fetched(const QString& outcome);

private:
    void showProgress(const LoadProgress& progress);
    void running(bool on);

    JobLane& lane_;
    std::function<QString()> archivePath_;
    QLineEdit* NoradEdit;
    QLineEdit* UrlEdit;
    QLineEdit* TokenEdit;
    QCheckBox* KeepToken;
    QLineEdit* FromEdit;
    QProgressBar* Progress;
    QLabel* Status;
    QPushButton* FetchButton;
    QPushButton* StopButton;
    QDialogButtonBox* Buttons;
    bool mine_ = false; // the lane's job under way is this dialog's fetch
};

} // namespace corvane
