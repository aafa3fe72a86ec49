#pragma once

#include "archive.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QLabel;

namespace corvane {

// The period of Archive > Export CSV..., behind an interface so that tests can answer it.
class ExportDialog {
public:
    virtual ~ExportDialog() = default;
    // Shows the dialog modally, offering span (the archive's first and last frame); the period
    // chosen (both ends included, satellite time), or nothing when the user cancels.
    virtual std::optional<SatelliteTimeRange> ask(QWidget* parent, const SatelliteTimeRange& span) = 0;
};

// The dialog itself: every frame, or the frames from one satellite time (UTC) to another, in
// controls named for tests (EveryFrame, FromEdit, ToEdit, Problem, Buttons).
class ExportDialogBox final : public QDialog {
    Q_OBJECT

public:
    ExportDialogBox(const SatelliteTimeRange& span, QWidget* parent = nullptr);

    // The period chosen; nothing while its start lies after its end.
    std::optional<SatelliteTimeRange> choice() const;

private:
    void check();

    QCheckBox* EveryFrame;
    QDateTimeEdit* FromEdit;
    QDateTimeEdit* ToEdit;
    QLabel* Problem;
    QDialogButtonBox* Buttons;
};

class QtExportDialog final : public ExportDialog {
public:
    std::optional<SatelliteTimeRange> ask(QWidget* parent, const SatelliteTimeRange& span) override;
};

} // namespace corvane
