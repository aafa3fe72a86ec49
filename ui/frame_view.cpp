#include "frame_view.h"

#include "colours.h"
#include "fonts.h"
#include "plain_frame.h"
#include "text_fit.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpacerItem>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

constexpr std::array WholeNumberChannels{27, 30, 31, 32, 34, 35, 38, 53, 57, 58, 60,
                                         61, 63, 64, 71, 72, 73, 74, 75, 76, 77};

// Designed places inside the frame, in pixels from its top left corner.
constexpr QPoint FirstRow(16, 24);          // Option1_0
constexpr QRect TimeBox(528, 424, 249, 27); // Text5: 7920,6360; 3735 x 405 twips
constexpr int LeastRowsShown = 4;

} // namespace

bool IsWholeNumberChannel(int channel) {
    return std::find(WholeNumberChannels.begin(), WholeNumberChannels.end(), channel) !=
           WholeNumberChannels.end();
}

// The rows' scroll area. While the rows do not fit, the bottom of the area stays free for the
// time box, which sits over it, so that no row hides under the box.
class RowsArea final : public QScrollArea {
public:
    RowsArea(QWidget* parent, int bottomRoom) : QScrollArea(parent), bottomRoom_(bottomRoom) {
        setObjectName(QStringLiteral("ChannelRows"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const QSize need = widget() ? widget()->minimumSizeHint() : QSize();
        const int room = need.height() > height() || need.width() > width() ? bottomRoom_ : 0;
        if (viewportMargins().bottom() != room) setViewportMargins(0, 0, 0, room);
        QScrollArea::resizeEvent(event);
    }

private:
    const int bottomRoom_;
};

FrameView::FrameView(const Module1& module, const TextForms& forms, QWidget* parent)
    : QGroupBox(QStringLiteral("Telemetry"), parent), module_(module), forms_(forms),
      rows_(new RowsArea(this, TimeBox.height() + (DesignedSize.height() - TimeBox.bottom()))),
      grid_(new ChannelGrid), Text5(new QLineEdit(this)) {
    setObjectName(QStringLiteral("ROM"));
    setFont(fonts::Caption(8.25));
    KeepWindowColourInside(this);
    ensurePolished();
    // The rows keep their designed places in the frame, whatever room its caption takes.
    const QMargins frame = contentsMargins();
    grid_->setContentsMargins(FirstRow.x() - frame.left(), FirstRow.y() - frame.top(), 0, 0);
    rows_->setWidget(grid_);
    grid_->setAutoFillBackground(false); // the frame's colour shows through

    Text5->setObjectName(QStringLiteral("Text5"));
    Text5->setFixedSize(TimeBox.size());
    QPalette palette = Text5->palette();
    palette.setColor(QPalette::Base, colours::Window);
    palette.setColor(QPalette::Text, colours::Text);
    Text5->setPalette(palette);
    Text5->setFont(fonts::TimeBox(Text5, forms)); // measured in the box as it is framed
    Text5->installEventFilter(this);

    // The rows fill the frame; the time box lies over their area, below the third column, at
    // its designed distance from the frame's left and bottom edges.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rows_, 0, 0, 3, 3);
    layout->addWidget(Text5, 1, 1);
    // Left of the time box: its designed distance, given up only where the frame is too narrow.
    layout->addItem(
        new QSpacerItem(TimeBox.left() - frame.left(), 0, QSizePolicy::Preferred, QSizePolicy::Minimum), 1,
        0);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(0, 1);
    layout->setRowMinimumHeight(2, DesignedSize.height() - (TimeBox.bottom() + 1) - frame.bottom());
    Text5->raise();

    connect(grid_, &ChannelGrid::channelClicked, this, &FrameView::SelectChannel);
}

QSize FrameView::minimumSizeHint() const {
    const int rows = FirstRow.y() + LeastRowsShown * ChannelGrid::RowPitch + TimeBox.height() +
                     (DesignedSize.height() - TimeBox.bottom());
    return {TimeBox.width() + 2 * FirstRow.x(), rows};
}

// The time box is a text field: the keys that step through the frames elsewhere edit it here.
bool FrameView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text5 && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) event->accept();
    }
    return QGroupBox::eventFilter(watched, event);
}

void FrameView::ShowFrame(int frame) {
    if (frame < 1 || std::size_t(frame) > module_.FrameCount()) return;
    const auto n = std::size_t(frame);
    shown_ = frame;
    ShowFromStart(Text5, forms_.satelliteTime(module_.Frames.time(n)));
    double values[ShownChannels];
    module_.Frames.values(n, values);
    std::array<bool, ChannelGrid::Count> carried{};
    for (int c = 0; c < ChannelGrid::Count; ++c) {
        grid_->setValueText(c, IsWholeNumberChannel(c) ? forms_.wholeNumber(values[c])
                                                       : forms_.twoDecimals(values[c]));
        carried[std::size_t(c)] = module_.Frames.carries(n, c);
    }
    grid_->showCarried(carried);
    CheckLimits();
}

void FrameView::showNoFrame() {
    shown_ = 0;
    ShowFromStart(Text5, QString());
    grid_->clearValues();
    std::array<bool, ChannelGrid::Count> all;
    all.fill(true);
    grid_->showCarried(all);
}

void FrameView::SelectChannel(int channel) {
    if (channel < 0 || channel >= ChannelGrid::Count) return;
    for (int c = 0; c < ChannelGrid::Count; ++c)
        grid_->setValueBackground(c, c == channel ? colours::Selected : colours::ValueBox);
    emit channelSelected(channel);
    CheckLimits();
}

void FrameView::CheckLimits() {
    if (module_.FrameCount() == 0 || !checkLimits_ || shown_ < 1 ||
        std::size_t(shown_) > module_.FrameCount())
        return;
    for (int c = 0; c < ChannelGrid::Count; ++c) {
        if (!module_.Frames.carries(std::size_t(shown_), c)) {
            grid_->setValueBackground(c, colours::ValueBox);
            continue;
        }
        // The value as the box shows it, so that what is painted green is what the user sees.
        double value = 0;
        const bool isNumber = forms_.readBack(grid_->valueText(c), &value);
        const CalibRecord& calib = module_.Calib[std::size_t(c)];
        const bool within = isNumber && calib.LowLimit <= value && value <= calib.HighLimit;
        grid_->setValueBackground(c, within ? colours::Within : colours::Outside);
    }
}

void FrameView::setCheckLimits(bool checked) {
    checkLimits_ = checked;
    if (checked)
        CheckLimits();
    else
        SelectChannel(0); // the radio buttons stay as they are
}

TlmContent FrameView::reportContent() const {
    TlmContent content;
    content.time = Text5->text();
    for (int i = 0; i < ReportChannels; ++i) {
        const auto k = std::size_t(i);
        content.names[k] = grid_->name(i);
        content.values[k] = grid_->valueText(i);
        content.units[k] = grid_->unit(i);
    }
    return content;
}

} // namespace corvane
