/*
 * Lists the log's frames in a table, one row per frame, while the list is shown. FrameListModel
 * answers the view from LogModel: it resets when the log is replaced, inserts rows as frames grow,
 * repaints rows when archive pages arrive, and repaints the limit column when the check or the
 * calibration changes. FrameList keeps the model inactive, with no rows, until it is shown. It
 * follows LogModel's shown frame by selecting that frame's row, and emits frameChosen when the
 * user picks another row.
 */
#include "frame_list.h"

#include "colours.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QHideEvent>

namespace corvane {

namespace {

// Rows of up to 42 pixels keep the view's positions within an int.
constexpr std::size_t MostRows = 50000000;

} // namespace

FrameListModel::FrameListModel(const LogModel& model, const TextForms& forms, QObject* parent)
    : QAbstractTableModel(parent), model_(model), forms_(forms) {
    connect(&model_, &LogModel::logReplaced, this, &FrameListModel::reset);
    connect(&model_, &LogModel::framesGrew, this, &FrameListModel::grew);
    connect(&model_, &LogModel::framesArrived, this, &FrameListModel::arrived);
    // The limit column follows the check and the calibration.
    const auto limitsChanged = [this] {
        // With no rows there is nothing to repaint.
        if (rows_ > 0) emit dataChanged(index(0, Limits), index(rows_ - 1, Limits));
    };
    connect(&model_, &LogModel::checkLimitsChanged, this, limitsChanged);
    connect(&model_, &LogModel::calibrationChanged, this, limitsChanged);
}

void FrameListModel::reset() {
    beginResetModel();
    // Example: at 42 pixels a row, 50,000,000 rows span 2,100,000,000 pixels, just under INT_MAX;
    // a larger log lists only its first 50,000,000 frames.
    rows_ = active_ ? int(std::min<std::size_t>(model_.frameCount(), MostRows)) : 0;
    endResetModel();
}

void FrameListModel::setActive(bool active) {
    // Setting the same state again does not reset the view.
    if (active == active_) return;
    active_ = active;
    reset();
}

void FrameListModel::grew(std::size_t count) {
    if (!active_) return;
    const int now = int(std::min<std::size_t>(count, MostRows));
    // A count at or below the rows already listed inserts nothing; fewer frames take effect only
    // at the next reset.
    if (now <= rows_) return;
    beginInsertRows(QModelIndex(), rows_, now - 1);
    rows_ = now;
    endInsertRows();
}

// The rows of frames of the archive just read fill in.
void FrameListModel::arrived(std::size_t first, std::size_t count) {
    // first is a frame number counted from 1, so its row is first - 1. Example: with 100 rows,
    // first 95 and count 10 are clipped to frames 95 to 100, which are rows 94 to 99. A page that
    // starts past the last row is ignored.
    if (rows_ == 0 || first > std::size_t(rows_)) return;
    const int last = int(std::min(first + count - 1, std::size_t(rows_)));
    emit dataChanged(index(int(first) - 1, 0), index(last - 1, ColumnCount - 1));
}

int FrameListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int FrameListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FrameListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the column titles are given; the vertical header is hidden.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Number:
        return QStringLiteral("#");
    case Time:
        return QStringLiteral("Satellite time (UTC)");
    case Kind:
        return QStringLiteral("Kind");
    case Source:
        return QStringLiteral("From");
    case Limits:
        return QStringLiteral("Limits");
    default:
        return {};
    }
}

QVariant FrameListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    // Row r shows frame r + 1.
    const auto n = std::size_t(index.row()) + 1;
    if (role == Qt::TextAlignmentRole && index.column() == Number)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Only text and background are answered here; the number column's alignment was answered
    // above.
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole) return {};
    if (index.column() == Number)
        return role == Qt::DisplayRole ? forms_.numberLocale().toString(qulonglong(n)) : QVariant();
    if (index.column() == Source)
        return role == Qt::DisplayRole ? QFileInfo(model_.source()).fileName() : QVariant();
    // A frame of the archive not read yet: a placeholder until its page arrives.
    const std::optional<ShownFrame> frame = model_.frameAt(n);
    // A placeholder text only, with no background until the frame is read.
    if (!frame) return role == Qt::DisplayRole ? QVariant(QStringLiteral("\u2026")) : QVariant();
    if (role == Qt::BackgroundRole) {
        // Colour goes only on the limit column, and only while the check is on.
        if (index.column() != Limits || !model_.checksLimits()) return {};
        return model_.valuesOutside(*frame) == 0 ? colours::Within : colours::Outside;
    }
    switch (index.column()) {
    case Time:
        return forms_.satelliteTime(frame->time);
    case Kind:
        return frame->kind == FrameKind::Short ? QStringLiteral("short") : QStringLiteral("full");
    case Limits: {
        if (!model_.checksLimits()) return QString();
        const int outside = model_.valuesOutside(*frame);
        return outside == 0 ? QStringLiteral("within") : QStringLiteral("%1 outside").arg(outside);
    }
    default:
        return {};
    }
}

FrameList::FrameList(const LogModel& model, const TextForms& forms, QWidget* parent)
    : QTableView(parent), model_(model), rows_(new FrameListModel(model, forms, this)) {
    setObjectName(QStringLiteral("FrameList"));
    setModel(rows_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    // Rows of one height: the view places a million of them without asking each.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is four pixels taller than the font's line height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    setColumnWidth(FrameListModel::Number, 9 * digit);
    setColumnWidth(FrameListModel::Time,
                   fontMetrics().horizontalAdvance(forms.satelliteTime(1254730530)) + 16);
    setColumnWidth(FrameListModel::Kind, 6 * digit);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // following_ is set while follow moves the selection, so a row chosen by the code
                // is not sent back as the user's choice.
                if (!following_ && current.isValid()) emit frameChosen(current.row() + 1);
            });
    connect(&model_, &LogModel::frameShown, this, &FrameList::follow);
    // The model holds no rows until showEvent.
    rows_->setActive(false); // until it is shown
}

void FrameList::showEvent(QShowEvent* event) {
    rows_->setActive(true);
    // Selects the frame on screen as soon as the rows exist.
    follow(model_.shownFrame());
    QTableView::showEvent(event);
}

// Closed, not the window minimised: its rows go.
void FrameList::hideEvent(QHideEvent* event) {
    QTableView::hideEvent(event);
    if (!event->spontaneous()) rows_->setActive(false);
}

void FrameList::follow(int frame) {
    // Frame 0, and any frame beyond the listed rows (such as one past MostRows), selects nothing.
    if (frame < 1 || frame > rows_->rowCount()) return;
    following_ = true;
    const QModelIndex row = rows_->index(frame - 1, FrameListModel::Number);
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolls the shown frame's row into view.
    scrollTo(row);
    following_ = false;
}

} // namespace corvane
