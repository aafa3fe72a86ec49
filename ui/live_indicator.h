#pragma once

#include "live_view.h"

#include <QLabel>
#include <QTimer>

#include <functional>

namespace corvane {

// The status bar's word on listening, LiveStatus, in colour: green while connected, with the
// frames received in this session and when the last came ("last 08:15:31 UTC, 4 s ago"); amber
// while connecting, or waiting to try again with a countdown; red when a connection made in this
// session was lost, or when the port's bytes make no KISS frames. It refreshes every second and
// hides while the window does not listen.
class LiveIndicator final : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString level READ level)

public:
    // now: the clock it counts from (tests set their own).
    explicit LiveIndicator(
        QWidget* parent = nullptr,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); });

    // Shows state; hidden while not listening.
    void showState(const LiveState& state, bool listening);
    // "up", "waiting" or "down": the colour shown.
    QString level() const { return level_; }

    // The text for state at now.
    static QString Describe(const LiveState& state, const QDateTime& now);
    // The same, short, for a status bar without room: what changes (the frames, the last one's
    // time, the countdown) without the address.
    static QString Brief(const LiveState& state, const QDateTime& now);

    // As wide as the whole text; never narrower than the brief one, which it shows when the bar
    // has no room for the whole (the whole is then its tooltip).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // Another text is shown.
    void textShown(const QString& text);

private:
    void refresh();
    int widthFor(const QString& text) const;

    std::function<QDateTime()> now_;
    QTimer tick_;
    LiveState state_;
    QString level_;
    QString whole_, brief_;
};

} // namespace corvane
