#include "history_chart.h"

namespace corvane {

void HistoryChart::showArchive(ArchiveChartReader reader, const SatelliteTimeRange& span, int channel,
                               const ChartChannel& info) {
    (void)reader;
    (void)span;
    (void)channel;
    (void)info;
    clear();
}

void HistoryChart::setMarkerTime(std::optional<std::uint32_t> time) {
    (void)time;
}

} // namespace corvane
