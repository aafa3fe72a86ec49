/*
 * Shows the TNC link state as a coloured status label. showState stores a LiveState and starts or
 * stops a one-second timer. Each tick, each resize and each new state run refresh(), which picks
 * the colour, builds a full and a brief text, and shows the full one only when it fits. The size
 * hints are the widths of those two texts, so a layout can shrink the label down to the brief one.
 * Time comes from the injected now function.
 */
#include "live_indicator.h"

#include "colours.h"
#include "fonts.h"

#include <cmath>

namespace corvane {

namespace {

QString SecondsFrom(const QDateTime& now, const QDateTime& then) {
    // If the last frame's time lies after now, the age is shown as 0 rather than as a negative
    // number.
    return QString::number(std::max<qint64>(0, then.secsTo(now)));
}

} // namespace

LiveIndicator::LiveIndicator(QWidget* parent, std::function<QDateTime()> now)
    : QLabel(parent), now_(std::move(now)) {
    setObjectName(QStringLiteral("LiveStatus"));
    setFont(fonts::StatusLine());
    setAutoFillBackground(true);
    setMargin(2);
    setTextFormat(Qt::PlainText);
    // The one-second tick keeps the "s ago" age and the retry countdown current.
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &LiveIndicator::refresh);
    setVisible(false);
}

namespace {

// "12 frames · last 08:15:31 UTC, 4 s ago": the frames of this session and when the last came.
QString FramesAndLast(const LiveState& state, const QDateTime& now) {
    // Only a count of exactly 1 is singular; 0 reads "0 frames".
    QString text = QStringLiteral("%1 %2")
                       .arg(state.frames)
                       .arg(state.frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"));
    if (state.last)
        text += QStringLiteral(" \u00b7 last %1 UTC, %2 s ago")
                    .arg(state.last->toString(QStringLiteral("HH:mm:ss")), SecondsFrom(now, *state.last));
    return text;
}

// Whole seconds until the next attempt, rounded up.
qint64 SecondsLeft(const LiveState& state, const QDateTime& now) {
    // Adding 999 before dividing rounds up: 1500 ms left gives 2, 1000 ms gives 1, and -500 ms
    // gives 0. An invalid retryAt gives 0.
    return state.retryAt.isValid() ? std::max<qint64>(0, (now.msecsTo(state.retryAt) + 999) / 1000) : 0;
}

} // namespace

QString LiveIndicator::Describe(const LiveState& state, const QDateTime& now) {
    const QString where = state.address.text();
    // A link that sends no KISS frames is reported ahead of any link state.
    if (state.noKiss)
        return QStringLiteral("%1 sends bytes but no KISS frames: is it the TNC's KISS port?").arg(where);
    switch (state.link.state) {
    case LinkStatus::Connected:
        return QStringLiteral("connected to %1 \u00b7 %2").arg(where, FramesAndLast(state, now));
    case LinkStatus::Waiting:
        return QStringLiteral("%1: %2 \u00b7 trying again in %3 s")
            .arg(where, state.link.reason)
            .arg(SecondsLeft(state, now));
    case LinkStatus::Connecting:
        return QStringLiteral("connecting to %1").arg(where);
    // A stopped link shows no text.
    case LinkStatus::Stopped:
        break;
    }
    return {};
}

QString LiveIndicator::Brief(const LiveState& state, const QDateTime& now) {
    if (state.noKiss) return QStringLiteral("no KISS frames");
    switch (state.link.state) {
    case LinkStatus::Connected:
        return FramesAndLast(state, now);
    case LinkStatus::Waiting:
        return QStringLiteral("%1 \u00b7 again in %2 s").arg(state.link.reason).arg(SecondsLeft(state, now));
    case LinkStatus::Connecting:
        return QStringLiteral("connecting");
    case LinkStatus::Stopped:
        break;
    }
    return {};
}

int LiveIndicator::widthFor(const QString& text) const {
    const QMargins m = contentsMargins();
    // The width adds the text's advance, the margin on both sides, the contents margins and 2
    // spare pixels.
    return fontMetrics().horizontalAdvance(text) + 2 * margin() + m.left() + m.right() + 2;
}

QSize LiveIndicator::sizeHint() const {
    // The preferred width fits the full text, and the minimum width fits the brief one.
    return {widthFor(whole_), QLabel::sizeHint().height()};
}

QSize LiveIndicator::minimumSizeHint() const {
    return {widthFor(brief_), QLabel::minimumSizeHint().height()};
}

void LiveIndicator::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // A new width can change whether the full text fits.
    refresh();
}

void LiveIndicator::showState(const LiveState& state, bool listening) {
    state_ = state;
    setVisible(listening);
    if (listening)
        tick_.start();
    else
        tick_.stop();
    refresh();
}

void LiveIndicator::refresh() {
    // Waiting counts as lost only after an earlier connection; waiting before the first connection
    // is shown as "waiting".
    const bool lost = state_.noKiss || (state_.link.state == LinkStatus::Waiting && state_.everConnected);
    level_ = lost                                         ? QStringLiteral("down")
             : state_.link.state == LinkStatus::Connected ? QStringLiteral("up")
                                                          : QStringLiteral("waiting");
    const QColor& colour = lost                                         ? colours::LinkDown
                           : state_.link.state == LinkStatus::Connected ? colours::LinkUp
                                                                        : colours::LinkWaiting;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, colours::Text);
    setPalette(palette);
    const QDateTime now = now_();
    const QString whole = Describe(state_, now), brief = Brief(state_, now);
    // The widths change with the text: the bar lays itself out again when they do.
    if (widthFor(whole) != widthFor(whole_) || widthFor(brief) != widthFor(brief_)) {
        whole_ = whole;
        brief_ = brief;
        updateGeometry();
    }
    whole_ = whole;
    brief_ = brief;
    // When the brief text is shown, the tooltip carries the full one; otherwise the tooltip is
    // cleared.
    const QString shown = width() >= widthFor(whole) ? whole : brief;
    setToolTip(shown == whole ? QString() : whole);
    // textShown is emitted only when the displayed text actually changes.
    if (shown == text()) return;
    setText(shown);
    emit textShown(shown);
}

} // namespace corvane
