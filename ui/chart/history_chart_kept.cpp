// The channels kept in the chart beside the one it charts: their lines, scaled into the value
// axis in use, their legend and their values in the read-off.
#include "chart_legend.h"
#include "colours.h"
#include "history_chart.h"
#include "line_runs.h"
#include "text_forms.h"

#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>

namespace corvane {

namespace {

constexpr double KeptBand = 0.05; // share of the value axis left free above and below a kept line

// Maps values of stats' span onto the value axis's band.
struct BandMap {
    double from = 0, to = 0, lowest = 0, highest = 0;
    double operator()(double v) const {
        if (!(highest > lowest)) return (from + to) / 2; // a flat line: the middle
        return from + (v - lowest) / (highest - lowest) * (to - from);
    }
};

} // namespace

void HistoryChart::setKept(const QList<KeptChannel>& kept) {
    const qsizetype n = std::min<qsizetype>(kept.size(), MaxKept);
    while (qsizetype(kept_.size()) > n) {
        delete kept_.back()->runs;
        kept_.pop_back();
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (qsizetype(kept_.size()) <= i) {
            auto added = std::make_unique<Kept>();
            added->runs = new LineRuns(chart_);
            kept_.push_back(std::move(added));
        }
        Kept& k = *kept_[std::size_t(i)];
        if (k.info.channel != kept[i].channel) k.values.clear();
        k.info = kept[i];
        k.runs->setColour(colours::ChartKept[i]);
        k.runs->setRuns({});
    }
    updateLegend();
}

void HistoryChart::followKept(std::size_t upTo) {
    for (const auto& k : kept_)
        if (frames_) k->values.follow(*frames_, k->info.channel, upTo);
}

// Each kept line reduced as the charted one is, then scaled so that its lowest and highest value
// in view span the value axis less a margin.
void HistoryChart::drawKept() {
    for (const auto& k : kept_) {
        QList<QList<QPointF>> runs;
        if (axis_ == Axis::Frames) {
            const ReducedPoints reduced = ReduceForView(k->values, x_.from, x_.to, reducedColumns_);
            runs = {reduced.points};
            k->shown = reduced.stats;
        } else {
            const TimeReduced reduced =
                ReduceOverTime(k->values, order_, x_.from, x_.to, reducedColumns_, PassGapSeconds);
            runs = reduced.segments;
            k->shown = reduced.stats;
        }
        placeKept(*k, std::move(runs), k->shown);
    }
    updateLegend();
}

void HistoryChart::placeKept(Kept& k, QList<QList<QPointF>> runs, const ValueStats& shown) {
    const AxisRange axis = valueRange();
    const double margin = (axis.to - axis.from) * KeptBand;
    k.shown = shown;
    const BandMap map{axis.from + margin, axis.to - margin, shown.lowest, shown.highest};
    for (QList<QPointF>& run : runs)
        for (QPointF& p : run)
            p.setY(map(p.y()));
    k.runs->setDots(runs_->dots());
    k.runs->setRuns(std::move(runs));
}

void HistoryChart::updateLegend() {
    QList<ChartLegend::Entry> entries;
    if (!kept_.empty()) {
        const auto unit = [](const QString& u) { return u.isEmpty() ? QString() : QStringLiteral(" ") + u; };
        entries.append({colours::ChartLine, info_.name + unit(info_.unit)});
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            const Kept& k = *kept_[i];
            QString text = k.info.name;
            if (k.shown.count > 0) {
                const auto value = [this, &k](double v) {
                    return k.info.wholeNumbers ? forms_->wholeNumber(v) : forms_->twoDecimals(v);
                };
                text += QStringLiteral(": %1 to %2%3 (scaled)")
                            .arg(value(k.shown.lowest), value(k.shown.highest), unit(k.info.unit));
            }
            entries.append({colours::ChartKept[i], text});
        }
    }
    legend_->setEntries(entries);
    legend_->setVisible(hasLines());
}

QStringList HistoryChart::legend() const {
    QStringList lines;
    for (const ChartLegend::Entry& entry : legend_->entries())
        lines << entry.text;
    return lines;
}

QList<QPointF> HistoryChart::keptPoints(int i) const {
    QList<QPointF> all;
    if (i < 0 || std::size_t(i) >= kept_.size()) return all;
    for (const QList<QPointF>& run : kept_[std::size_t(i)]->runs->runs())
        all += run;
    return all;
}

// The kept channels' values of frame, as their boxes show them, for the read-off.
QString HistoryChart::keptReadOff(std::size_t frame) const {
    QString text;
    for (const auto& k : kept_) {
        if (frame > k->values.count()) continue;
        const double v = k->values(frame);
        const QString value = k->info.wholeNumbers ? forms_->wholeNumber(v) : forms_->twoDecimals(v);
        text += QStringLiteral("\n%1: %2").arg(k->info.name, value);
        if (!k->info.unit.isEmpty()) text += QStringLiteral(" ") + k->info.unit;
    }
    return text;
}

} // namespace corvane
