/*
 * Creates the channel rows as children of the parent frame at absolute places in twips, converted
 * by TwipRect, with no layout. ChannelRows is a plain object: the parent owns every row widget and
 * ChannelRows owns only the button group. Each radio button joins that exclusive group under its
 * channel number, and its idClicked becomes radioClicked. The other methods reach a row by channel
 * number to change its texts or colours, or enable all radio buttons together.
 */
#include "channel_rows.h"

#include "colours.h"
#include "fonts.h"
#include "text_fit.h"
#include "twips.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace corvane {

namespace {

// Channels first to last of a column, and the left edge of each control of its rows (twips).
struct Column {
    // Inclusive channel range, then the left edges in twips of each row's button, name label,
    // value box and unit label.
    int first, last;
    int option, name, value, unit;
};
constexpr Column Columns[] = {
    {0, 26, 240, 600, 2160, 3000},
    {27, 53, 3960, 4320, 5880, 6720},
    {54, 77, 7920, 8280, 9840, 10680},
};
constexpr int FirstRowTop = 360;
// A row's top is FirstRowTop plus RowPitch times its place in its column: channel 30, fourth in
// column two, has top 360 + 240 * 3 = 1080, and its button's left edge is 3960.
constexpr int RowPitch = 240;

// Sets one colour role of a widget, skipping the repaint when nothing changes.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    if (palette.color(QPalette::Active, role) == colour && palette.color(QPalette::Inactive, role) == colour)
        return;
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// The object name joins name and channel, so channel 7's button is Option1_7.
template <class W> W* Make(QWidget* parent, const char* name, int channel, const QRect& place) {
    auto* w = new W(parent);
    w->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(channel));
    w->setGeometry(place);
    return w;
}

} // namespace

ChannelRows::ChannelRows(QWidget* parent) : QObject(parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    for (const Column& col : Columns) {
        for (int c = col.first; c <= col.last; ++c) {
            const int top = FirstRowTop + RowPitch * (c - col.first);
            Row& row = rows_[std::size_t(c)];
            row.option = Make<QRadioButton>(parent, "Option1", c, TwipRect(col.option, top, 255, 255));
            row.option->setText(QStringLiteral("Option1")); // too narrow to show: only the button does
            row.name = Make<QLabel>(parent, "Label1", c, TwipRect(col.name, top, 1455, 255));
            row.name->setFont(fonts::Plain());
            // The value box is 285 twips tall, 30 more than the button and labels of its row.
            row.value = Make<QLineEdit>(parent, "Text1", c, TwipRect(col.value, top, 735, 285));
            row.value->setReadOnly(true);
            row.value->setFont(fonts::ValueBox());
            SetColour(row.value, QPalette::Base, colours::ValueBox);
            row.unit = Make<QLabel>(parent, "Label2", c, TwipRect(col.unit, top, 735, 255));
            row.unit->setFont(fonts::Plain());
            // The id is the channel number, which idClicked passes unchanged to radioClicked.
            group_->addButton(row.option, c);
        }
    }
    connect(group_, &QButtonGroup::idClicked, this, &ChannelRows::radioClicked);
}

void ChannelRows::relabel(const CalibTable& calib) {
    for (int c = 0; c < Count; ++c) {
        const CalibRecord& record = calib[std::size_t(c)];
        const Row& row = rows_[std::size_t(c)];
        row.name->setText(record.Name);
        row.name->setToolTip(record.Description);
        row.unit->setText(record.Unit);
    }
}

void ChannelRows::showCarried(const std::array<bool, Count>& carried) {
    // A false entry gives the row's name, unit and value text colours::ShortRow.
    for (int c = 0; c < Count; ++c)
        setRowTextColour(rows_[std::size_t(c)], carried[std::size_t(c)] ? colours::Text : colours::ShortRow);
}

void ChannelRows::setRowTextColour(const Row& row, const QColor& colour) {
    SetColour(row.name, QPalette::WindowText, colour);
    SetColour(row.unit, QPalette::WindowText, colour);
    SetColour(row.value, QPalette::Text, colour);
}

QString ChannelRows::name(int channel) const {
    return rows_[std::size_t(channel)].name->text();
}

QString ChannelRows::unit(int channel) const {
    return rows_[std::size_t(channel)].unit->text();
}

QString ChannelRows::valueText(int channel) const {
    return rows_[std::size_t(channel)].value->text();
}

void ChannelRows::setValueText(int channel, const QString& text) {
    ShowFromStart(rows_[std::size_t(channel)].value, text);
}

void ChannelRows::clearValues() {
    for (const Row& row : rows_)
        ShowFromStart(row.value, QString());
}

void ChannelRows::setValueBackground(int channel, const QColor& colour) {
    SetColour(rows_[std::size_t(channel)].value, QPalette::Base, colour);
}

// The group is exclusive, so checking this button unchecks the channel checked before.
void ChannelRows::checkRadio(int channel) {
    rows_[std::size_t(channel)].option->setChecked(true);
}

// Applies to every row at once; a disabled button takes no click, so no radioClicked comes while
// they are off.
void ChannelRows::setRadiosEnabled(bool enabled) {
    for (const Row& row : rows_)
        row.option->setEnabled(enabled);
}

} // namespace corvane
