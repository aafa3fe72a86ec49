#pragma once

#include "window_ops.h"

#include <QStringList>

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
    void markRows(RowMark mark) override { marks.push_back(mark); }
    bool letEventsRun(qint64 done, qint64 total) override {
        progress.push_back({done, total});
        return keepLoading;
    }
    QString programFolder() const override { return folder; }
    QString channelName(int channel) const override { return names[channel]; }

    std::vector<Message> messages;
    int relabels = 0;
    std::vector<RowMark> marks;
    std::vector<std::pair<qint64, qint64>> progress;
    bool keepLoading = true;
    QString folder;
    QString names[ShownChannels];
};

} // namespace corvane::testing
