/*
 * Puts the window into a blocking load. begin() and end() set the flag, signal the change and set
 * or restore the wait cursor. letEventsRun() serves as a load's progress report: it writes the
 * phase and percent to the status line and runs pending events.
 */
#include "loading_state.h"

#include <QApplication>
#include <QLineEdit>

namespace corvane {

LoadingState::LoadingState(QLineEdit* statusLine, QObject* parent) : QObject(parent), Text4(statusLine) {}

void LoadingState::begin() {
    loading_ = true;
    emit loadingChanged(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void LoadingState::end() {
    QApplication::restoreOverrideCursor();
    loading_ = false;
    emit loadingChanged(false);
}

bool LoadingState::letEventsRun(const LoadProgress& progress) {
    if (stopping_) return false;
    const QString doing =
        progress.phase == LoadProgress::Reading ? QStringLiteral("Reading %1") : QStringLiteral("Writing %1");
    // A total of 0 shows 100; 250 done of 1000 shows 25.
    const qint64 percent = progress.total > 0 ? progress.done * 100 / progress.total : 100;
    Text4->setText(QStringLiteral("%1\u2026 %2 %").arg(doing.arg(progress.path)).arg(percent));
    QCoreApplication::processEvents();
    // Checked again because an event run just above may have called stop().
    return !stopping_;
}

} // namespace corvane
