#pragma once

#include "progress.h"
#include "window_ops.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace corvane::testing {

// Records what the core asked of the window.
class FakeWindowOps : public WindowOps {
public:
    struct Message {
        QString title;
        QString text;
    };

    void showCritical(const QString& title, const QString& text) override {
        messages.push_back({title, text});
    }
    void relabelRows(const CalibTable& calib) override {
        ++relabels;
        for (int c = 0; c < ShownChannels; ++c)
            names[c] = calib[std::size_t(c)].Name;
    }

    std::vector<Message> messages;
    int relabels = 0;
    QString names[ShownChannels];
};

// Records the progress a load reports, and stops it when told.
class ProgressRecorder {
public:
    ProgressReport report() {
        return [this](const LoadProgress& p) {
            (p.phase == LoadProgress::Reading ? progress : writing).push_back({p.done, p.total});
            return keepLoading;
        };
    }

    std::vector<std::pair<qint64, qint64>> progress; // bytes read of all
    std::vector<std::pair<qint64, qint64>> writing;  // frames written of all
    bool keepLoading = true;
};

} // namespace corvane::testing
