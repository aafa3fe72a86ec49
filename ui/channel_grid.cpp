/*
 * Builds the channel rows as fixed-size widgets in one grid layout: three channel columns side by
 * side, each spread over four grid columns for button, name, value and unit. Every radio button
 * joins one exclusive button group under its channel's number, so a click reaches channelClicked
 * with that number. A Ctrl+click or Ctrl+Space on a button reaches keepToggled instead and leaves
 * the selection as it is. The other methods reach a row by its channel number and change only its
 * texts, colours or font, mostly through SetColour, which skips colours that are already set.
 */
#include "channel_grid.h"

#include "colours.h"
#include "focus_mark.h"
#include "fonts.h"
#include "text_fit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include <functional>

namespace corvane {

namespace {

// Channels first to last of each column of rows.
struct Column {
    // Inclusive channel range: the three columns hold 27, 27 and 24 rows, covering channels 0 to
    // 77.
    int first, last;
};
constexpr Column Columns[] = {{0, 26}, {27, 53}, {54, 77}};
// The grid gets this many rows, the size of the two longer columns; the third column leaves its
// last three grid rows empty.
constexpr int RowsInAColumn = 27;

// The four cells of a row: their widths (from one control's left edge to the next one's; the
// second column's units have more room before the third column) and the size of the control in
// each, in pixels.
constexpr int CellWidths[3][4] = {{24, 104, 56, 64}, {24, 104, 56, 80}, {24, 104, 56, 64}};
constexpr QSize OptionSize(16, 16);
constexpr QSize NameSize(97, 16);
constexpr QSize ValueSize(49, 16);
constexpr QSize UnitSize(49, 16);

// A radio button without a visible caption: it marks the keyboard's focus itself. With Ctrl, a
// click or Space asks to keep its channel in the chart instead of choosing it.
class ChannelRadio final : public QRadioButton {
public:
    // keep runs whenever the user asks to keep this button's channel; the constructor binds it to
    // emitting keepToggled for that channel.
    ChannelRadio(QWidget* parent, std::function<void()> keep)
        : QRadioButton(parent), keep_(std::move(keep)) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QRadioButton::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        PaintFocusMark(painter, rect(), palette());
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A Ctrl+left press is withheld from the base class, so the button is never pressed or
        // checked by it and the group raises no click.
        keepPressed_ = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
        if (!keepPressed_) QRadioButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!keepPressed_) return QRadioButton::mouseReleaseEvent(event);
        keepPressed_ = false;
        // As with an ordinary click, releasing outside the button cancels: keep runs only when the
        // release lands inside it.
        if (rect().contains(event->position().toPoint())) keep_();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Ctrl+Space is consumed here; a plain Space or any other key goes on to the base class
        // and can change the checked channel.
        if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
            keep_();
            return;
        }
        QRadioButton::keyPressEvent(event);
    }

private:
    std::function<void()> keep_;
    bool keepPressed_ = false;
};

// Sets one colour role of a widget, skipping the repaint when nothing changes.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    // Both the Active and Inactive groups must already match to skip; setColor without a group
    // sets every group, so a colour set once matches on later calls.
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Active, role) == colour && palette.color(QPalette::Inactive, role) == colour)
        return;
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// W is built as W(parent, args...) and named from name and channel, so channel 12's value box is
// Text1_12.
template <class W, class... Args>
W* Make(QWidget* parent, const char* name, int channel, QSize size, Args&&... args) {
    auto* w = new W(parent, std::forward<Args>(args)...);
    w->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(channel));
    w->setFixedSize(size);
    return w;
}

} // namespace

ChannelGrid::ChannelGrid(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("ChannelGrid"));
    setFont(fonts::Plain());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    group_->setExclusive(true);
    // A cell's grid column is 4 * col + cell: channel 30 is in column 1 at row 30 - 27 = 3, with
    // its cells in grid columns 4 to 7.
    for (int col = 0; col < 3; ++col) {
        for (int cell = 0; cell < 4; ++cell)
            grid->setColumnMinimumWidth(4 * col + cell, CellWidths[col][cell]);
        for (int c = Columns[col].first; c <= Columns[col].last; ++c) {
            const int at = c - Columns[col].first;
            Row& row = rows_[std::size_t(c)];
            row.option = Make<ChannelRadio>(this, "Option1", c, OptionSize,
                                            std::function<void()>([this, c] { emit keepToggled(c); }));
            row.option->setText(QStringLiteral("Option1")); // too narrow to show: only the button does
            row.name = Make<QLabel>(this, "Label1", c, NameSize);
            row.value = Make<QLineEdit>(this, "Text1", c, ValueSize);
            row.value->setReadOnly(true);
            row.value->setFocusPolicy(Qt::NoFocus);
            row.value->setFont(fonts::ValueBox());
            SetColour(row.value, QPalette::Base, colours::ValueBox);
            row.unit = Make<QLabel>(this, "Label2", c, UnitSize);
            const QWidget* cells[] = {row.option, row.name, row.value, row.unit};
            // Left and top alignment keeps each fixed-size control at its cell's corner, so rows
            // stay RowPitch apart whatever size the cell ends up.
            for (int cell = 0; cell < 4; ++cell)
                grid->addWidget(const_cast<QWidget*>(cells[cell]), at, 4 * col + cell,
                                Qt::AlignLeft | Qt::AlignTop);
            // The button's id is its channel number, which idClicked passes on unchanged to
            // channelClicked.
            group_->addButton(row.option, c);
        }
    }
    for (int r = 0; r < RowsInAColumn; ++r)
        grid->setRowMinimumHeight(r, RowPitch);
    // Extra room stays right of and below the rows.
    grid->setColumnStretch(12, 1);
    // Grid column 12 and this row are the first past the controls; giving only them stretch keeps
    // every control cell at its minimum size.
    grid->setRowStretch(RowsInAColumn, 1);
    connect(group_, &QButtonGroup::idClicked, this, &ChannelGrid::channelClicked);
}

void ChannelGrid::relabel(const CalibTable& calib) {
    // calib must hold at least Count records, indexed by channel number.
    for (int c = 0; c < Count; ++c) {
        const CalibRecord& record = calib[std::size_t(c)];
        const Row& row = rows_[std::size_t(c)];
        row.name->setText(record.Name);
        row.name->setToolTip(record.Description);
        row.unit->setText(record.Unit);
    }
}

// A false entry gives the row's name, unit and value text colours::NotCarried.
void ChannelGrid::showCarried(const std::array<bool, Count>& carried) {
    for (int c = 0; c < Count; ++c)
        setRowTextColour(rows_[std::size_t(c)],
                         carried[std::size_t(c)] ? colours::Text : colours::NotCarried);
}

void ChannelGrid::setRowTextColour(const Row& row, const QColor& colour) {
    SetColour(row.name, QPalette::WindowText, colour);
    SetColour(row.unit, QPalette::WindowText, colour);
    SetColour(row.value, QPalette::Text, colour);
}

QString ChannelGrid::name(int channel) const {
    return rows_[std::size_t(channel)].name->text();
}

QString ChannelGrid::unit(int channel) const {
    return rows_[std::size_t(channel)].unit->text();
}

QString ChannelGrid::valueText(int channel) const {
    return rows_[std::size_t(channel)].value->text();
}

void ChannelGrid::setValueText(int channel, const QString& text) {
    ShowFromStart(rows_[std::size_t(channel)].value, text);
}

void ChannelGrid::clearValues() {
    for (const Row& row : rows_)
        ShowFromStart(row.value, QString());
}

void ChannelGrid::setValueBackground(int channel, const QColor& colour) {
    SetColour(rows_[std::size_t(channel)].value, QPalette::Base, colour);
}

// The group is exclusive, so checking this button unchecks the channel checked before.
void ChannelGrid::checkRadio(int channel) {
    rows_[std::size_t(channel)].option->setChecked(true);
}

void ChannelGrid::markKept(const QList<int>& kept) {
    for (int c = 0; c < Count; ++c) {
        QLabel* name = rows_[std::size_t(c)].name;
        QFont font = name->font();
        // A label's font is set only when its boldness must change: going from kept {3} to {3, 40}
        // gives a new font only to channel 40's name.
        if (font.bold() == kept.contains(c)) continue;
        font.setBold(kept.contains(c));
        name->setFont(font);
    }
}

} // namespace corvane
