#pragma once

#include "hand_over.h"

#include <QLabel>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class LogModel;

// Who of the SatNOGS network heard the frame on screen, from the station archive: "Heard by
// DL1ABC-JN49fr 14:05:09, OK2XYZ-JN79 14:05:10 UTC", or nothing (hidden) for a frame only this
// station heard or one the archive does not hold. The archive is read on a thread of its own, the
// latest frame shown wins, so that stepping through frames never waits for the archive.
class ObserverLine final : public QLabel {
    Q_OBJECT

public:
    // archivePath: the archive in use, asked at each frame.
    ObserverLine(const LogModel& model, std::function<QString()> archivePath, QWidget* parent = nullptr);
    ~ObserverLine() override;

    // Looks up who heard the frames of this satellite time in the archive.
    void lookUp(std::uint32_t satelliteTime);

    // The text of the stations of a frame's satellite time, as the line shows it; empty for none.
    static QString HeardText(const std::vector<std::pair<QString, qint64>>& heard);

signals:
    void shown(const QString& text); // the line's text after a look-up (empty: hidden)

private:
    void frameShown(int frame);
    void start(const QString& path, std::uint32_t satelliteTime);
    void finished(const QString& text);

    const LogModel& model_;
    std::function<QString()> archivePath_;
    HandOver handOver_{this}; // the worker's text, to the line; destroyed after the worker is joined
    struct Worker;
    std::shared_ptr<Worker> worker_;
    bool busy_ = false;
    std::optional<std::pair<QString, std::uint32_t>> next_; // asked for while one ran
};

} // namespace corvane
