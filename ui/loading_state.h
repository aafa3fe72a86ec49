#pragma once

#include "progress.h"

#include <QObject>
#include <QScopeGuard>
#include <QString>

class QLineEdit;

namespace corvane {

// The window while a log is read and its CSV written: the busy cursor, the progress in the
// status line, nothing that acts on the store, and a stop when the program ends.
class LoadingState : public QObject {
    Q_OBJECT

public:
    explicit LoadingState(QLineEdit* statusLine, QObject* parent = nullptr);

    bool isLoading() const { return loading_; }

    // Runs load in the loading state and returns what it returns.
    template <class Load> auto run(Load&& load) {
        begin();
        const auto ended = qScopeGuard([this] { end(); });
        return load();
    }

    // Shows the progress and lets pending window events run. False once the program is ending.
    bool letEventsRun(const LoadProgress& progress);
    // The program is ending: a load in progress stops at its next look at the window.
    void stop() { stopping_ = true; }

signals:
    void loadingChanged(bool loading);

private:
    void begin();
    void end();

    QLineEdit* Text4;
    bool loading_ = false;
    bool stopping_ = false;
};

} // namespace corvane
