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

// Designed places inside the frame, in pixels from its top left corner.
constexpr QPoint FirstRow(16, 24);          // Option1_0
constexpr QRect TimeBox(528, 424, 249, 27); // Text5: 7920,6360; 3735 x 405 twips
constexpr int LeastRowsShown = 4;

} // namespace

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

FrameView::FrameView(const LogModel& model, const TextForms& forms, QWidget* parent)
    : QGroupBox(QStringLiteral("Telemetry"), parent), model_(model), forms_(forms),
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
    Text5->setReadOnly(true); // it shows the frame's time; the report takes that, not what is typed
    Text5->setToolTip(QStringLiteral("satellite time of the frame on screen, UTC"));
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

    connect(grid_, &ChannelGrid::channelClicked, this, &FrameView::channelChosen);
    connect(grid_, &ChannelGrid::keepToggled, this, &FrameView::keepToggled);
    connect(&model_, &LogModel::keptChannelsChanged, this,
            [this] { grid_->markKept(model_.keptChannels()); });
    connect(&model_, &LogModel::frameShown, this, &FrameView::ShowFrame);
    connect(&model_, &LogModel::framesArrived, this, &FrameView::framesArrived);
    connect(&model_, &LogModel::logReplaced, this, [this] { ShowFrame(0); });
    connect(&model_, &LogModel::channelSelected, this, [this](int channel) {
        grid_->checkRadio(channel);
        paintValues();
    });
    connect(&model_, &LogModel::checkLimitsChanged, this, &FrameView::paintValues);
    connect(&model_, &LogModel::calibrationChanged, this, [this] {
        grid_->relabel(model_.calibration());
        paintValues();
    });
}

QSize FrameView::minimumSizeHint() const {
    const int rows = FirstRow.y() + LeastRowsShown * ChannelGrid::RowPitch + TimeBox.height() +
                     (DesignedSize.height() - TimeBox.bottom());
    return {TimeBox.width() + 2 * FirstRow.x(), rows};
}

// The time box only shows the time: the keys that step through the frames elsewhere step here too.
bool FrameView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text5 && event->type() == QEvent::ShortcutOverride) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            event->ignore(); // the window's shortcut takes it
            return true;
        default:
            break;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void FrameView::ShowFrame(int frame) {
    if (frame < 1 || std::size_t(frame) > model_.frameCount()) {
        ShowFromStart(Text5, QString());
        grid_->clearValues();
        std::array<bool, ChannelGrid::Count> all;
        all.fill(true);
        grid_->showCarried(all);
        paintValues();
        return;
    }
    // A frame of the archive whose page is being read shows when it arrives; the last one stays.
    const std::optional<ShownFrame> shown = model_.frameAt(std::size_t(frame));
    if (!shown) return;
    ShowFromStart(Text5, forms_.satelliteTime(shown->time));
    for (int c = 0; c < ChannelGrid::Count; ++c)
        grid_->setValueText(c, model_.valueText(*shown, c));
    grid_->showCarried(shown->carried);
    paintValues();
}

// The frames of the archive just read: the frame on screen among them shows now.
void FrameView::framesArrived(std::size_t first, std::size_t count) {
    const auto shown = std::size_t(std::max(model_.shownFrame(), 0));
    if (shown >= first && shown < first + count) ShowFrame(int(shown));
}

// With the limit check judging the frame on screen, every value it carried is green or red and the
// others plain; otherwise the selected channel's box is highlighted. A frame still being read keeps
// the colours it had.
void FrameView::paintValues() {
    const int shown = model_.shownFrame();
    std::optional<ShownFrame> frame;
    if (model_.checksLimits() && shown >= 1 && std::size_t(shown) <= model_.frameCount()) {
        frame = model_.frameAt(std::size_t(shown));
        if (!frame) return;
    }
    for (int c = 0; c < ChannelGrid::Count; ++c) {
        QColor colour = c == model_.selectedChannel() ? colours::Selected : colours::ValueBox;
        if (frame) {
            const std::optional<bool> within = model_.withinLimits(*frame, c);
            colour = !within ? colours::ValueBox : *within ? colours::Within : colours::Outside;
        }
        grid_->setValueBackground(c, colour);
    }
}

} // namespace corvane
