/*
 * Draws one line of text elided in the middle to the current width, keeping the tooltip in step
 * with what is drawn.
 */
#include "status_line.h"

#include "colours.h"
#include "fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace corvane {

StatusLine::StatusLine(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Text4"));
    setFont(fonts::StatusLine());
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusLine::setText(const QString& text) {
    // The same text again causes no repaint, tooltip update or signal.
    if (text == text_) return;
    text_ = text;
    updateToolTip();
    update();
    emit textChanged(text_);
}

void StatusLine::setDetail(const QString& detail) {
    detail_ = detail;
    updateToolTip();
}

QString StatusLine::shownText() const {
    return fontMetrics().elidedText(text_, Qt::ElideMiddle, contentsRect().width());
}

void StatusLine::updateToolTip() {
    // A given detail always wins; otherwise the full text is shown on hover only when the drawn
    // text was shortened.
    const QString tip = !detail_.isEmpty() ? detail_ : shownText() != text_ ? text_ : QString();
    if (toolTip() != tip) setToolTip(tip);
}

QSize StatusLine::sizeHint() const {
    return {200, fontMetrics().height() + 4};
}

QSize StatusLine::minimumSizeHint() const {
    return {40, fontMetrics().height() + 4};
}

void StatusLine::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(colours::StatusText);
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    // A new width can shorten or restore the text, so the tooltip is worked out again.
    QFrame::resizeEvent(event);
    updateToolTip();
}

} // namespace corvane
