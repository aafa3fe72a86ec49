#pragma once

#include "log_model.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace corvane {

// The frames of the model as a table, a row a frame: its number, satellite time (UTC), kind (full or
// short), the file it came from and, with the limit check on, how many of its values lie outside
// their limits. A view asks only for the rows on screen, so a million frames cost nothing until
// seen; frames received live join at the end. A row of the archive whose frame is being read shows
// a placeholder until it arrives. An inactive model has no rows: a view keeps a few bytes a row
// (80 MB and 0.4 s for ten million), which a list off screen need not pay.
class FrameListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Number, Time, Kind, Source, Limits, ColumnCount };

    FrameListModel(const LogModel& model, const TextForms& forms, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows for every frame (active, as built), or none.
    void setActive(bool active);
    bool isActive() const { return active_; }

private:
    void reset();
    void grew(std::size_t count);
    void arrived(std::size_t first, std::size_t count);

    const LogModel& model_;
    const TextForms& forms_;
    int rows_ = 0;
    bool active_ = true;
};

// The list of frames (FrameList), beside the rows: choosing a row shows its frame, and the row of
// the frame on screen is selected as the navigator moves.
class FrameList final : public QTableView {
    Q_OBJECT

public:
    FrameList(const LogModel& model, const TextForms& forms, QWidget* parent = nullptr);

signals:
    // The user chose the frame's row (a click, or the arrow keys in the list).
    void frameChosen(int frame);

protected:
    // Its rows only while it is on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow(int frame);

    const LogModel& model_;
    FrameListModel* rows_;
    bool following_ = false; // the selection follows the model, not the user
};

} // namespace corvane
