#pragma once

#include "history_chart.h"
#include "module1.h"

#include <QGroupBox>

namespace corvane {

// The chart frame Frame1: captioned with the channel's name and unit, holding the history chart
// MSChart1 of that channel over every frame on screen. It takes the room the window has beyond
// its designed size.
class ChartFrame final : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize DesignedSize{793, 297}; // 11895 x 4455 twips

    explicit ChartFrame(QWidget* parent = nullptr);

    HistoryChart* chart() const { return chart_; }

    // Captions the frame with the channel's name and unit and charts it over all frames, with
    // the channels kept beside it.
    void ShowChannelChart(const Module1& module, int channel, const QList<int>& kept = {});
    // The same over the archive that reader reads, whose frames span span, without holding them.
    void ShowArchiveChart(const CalibTable& calibration, ArchiveChartReader reader,
                          const SatelliteTimeRange& span, int channel, const QList<int>& kept = {});

    QSize sizeHint() const override { return DesignedSize; }
    QSize minimumSizeHint() const override;

private:
    void caption(const CalibTable& calibration, int channel, const QList<int>& kept,
                 QList<KeptChannel>& beside);

    HistoryChart* chart_;
};

} // namespace corvane
