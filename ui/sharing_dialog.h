#pragma once

#include "share_queue.h"
#include "station_settings.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvane {

class TestFrameSender;

// The dialog of Archive > Sharing..., behind an interface so that tests can answer it.
class SharingDialog {
public:
    virtual ~SharingDialog() = default;
    // Shows the dialog modally with current filled in and the latest refusals listed; the
    // settings to keep, or nothing when the user cancels.
    virtual std::optional<StationSettings> ask(QWidget* parent, const StationSettings& current,
                                               const std::vector<ShareRefusal>& refusals) = 0;
};

// The dialog itself: sharing on or off (SharingEnabled), the call sign (SharingCallSign), the
// position in degrees or as a locator (SharingPosition, what it makes of it in
// SharingPositionNote), the NORAD ID (SharingNorad) and the server's URL (SharingUrl), each
// checked as the user types, the first problem in SharingProblem; Send Test Frame
// (SharingTestButton) with the server's answer in SharingTestResult; the latest refusals
// (SharingRefusals); OK and Cancel (SharingButtons). While sharing is off, a value may be left
// empty; every value given must be sound.
class SharingDialogBox final : public QDialog {
    Q_OBJECT

public:
    SharingDialogBox(const StationSettings& current, const std::vector<ShareRefusal>& refusals,
                     QWidget* parent = nullptr);

    // What the controls hold; nothing while any of it is not sound.
    std::optional<StationSettings> settings() const;
    // Why there are no settings to keep; empty when there are.
    QString problem() const;

private:
    void check();
    void sendTestFrame();
    // The station as typed, with the first problem (empty when none) in why.
    StationSettings typed(QString* why) const;

    QCheckBox* SharingEnabled;
    QLineEdit* SharingCallSign;
    QLineEdit* SharingPosition;
    QLabel* SharingPositionNote;
    QLineEdit* SharingNorad;
    QLineEdit* SharingUrl;
    QLabel* SharingProblem;
    QPushButton* SharingTestButton;
    QLabel* SharingTestResult;
    QListWidget* SharingRefusals;
    QDialogButtonBox* SharingButtons;
    TestFrameSender* sender_;
};

// The toolkit's dialog.
class QtSharingDialog final : public SharingDialog {
public:
    std::optional<StationSettings> ask(QWidget* parent, const StationSettings& current,
                                       const std::vector<ShareRefusal>& refusals) override;
};

} // namespace corvane
