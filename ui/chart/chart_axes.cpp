/*
 * Chooses the spacing and labels of chart axis ticks: round intervals for value and frame axes,
 * and calendar-aligned steps for the satellite-time axis. A time step is picked from the ordered
 * table by its rough length. StepIndex and StepStart then convert between a time and the number of
 * the step it falls in, measured on the UTC calendar. TimeTicks walks the steps after the range's
 * start and labels the ones that keep clear of their neighbours. SetAxisRange orders its two
 * setter calls so the axis never builds more ticks than either setting needs.
 */
#include "chart_axes.h"

#include "value_text.h"

#include <QDateTime>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

constexpr std::int64_t Minute = 60;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;

// Ordered from shortest to longest, since ChooseTimeStep takes the first step that fits.
constexpr TimeStep Steps[] = {
    {TimeStep::Seconds, Minute},
    {TimeStep::Seconds, 2 * Minute},
    {TimeStep::Seconds, 5 * Minute},
    {TimeStep::Seconds, 10 * Minute},
    {TimeStep::Seconds, 15 * Minute},
    {TimeStep::Seconds, 30 * Minute},
    {TimeStep::Seconds, Hour},
    {TimeStep::Seconds, 2 * Hour},
    {TimeStep::Seconds, 3 * Hour},
    {TimeStep::Seconds, 6 * Hour},
    {TimeStep::Seconds, 12 * Hour},
    {TimeStep::Seconds, Day},
    {TimeStep::Seconds, 2 * Day},
    {TimeStep::Seconds, 7 * Day},
    {TimeStep::Seconds, 14 * Day},
    {TimeStep::Months, 1},
    {TimeStep::Months, 2},
    {TimeStep::Months, 3},
    {TimeStep::Months, 6},
    {TimeStep::Years, 1},
    {TimeStep::Years, 2},
    {TimeStep::Years, 5},
    {TimeStep::Years, 10},
    {TimeStep::Years, 20},
    {TimeStep::Years, 50},
    {TimeStep::Years, 100},
};

// Rough lengths, only to choose a step.
double ApproximateSeconds(const TimeStep& step) {
    switch (step.unit) {
    case TimeStep::Months:
        // For example, 3 months count as about 91.3 days and 1 year as 365.25 days; these are
        // close enough to rank steps, but not to place ticks.
        return double(step.count) * 30.44 * Day;
    case TimeStep::Years:
        return double(step.count) * 365.25 * Day;
    case TimeStep::Seconds:
        break;
    }
    return double(step.count);
}

QDateTime Utc(std::uint32_t seconds) {
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

// The number of the step a time falls in, counted from the epoch.
std::int64_t StepIndex(std::uint32_t seconds, const TimeStep& step) {
    // For a 600-second step, time 1250 falls in step 2, and StepStart(3) gives 1800.
    if (step.unit == TimeStep::Seconds) return std::int64_t(seconds) / step.count;
    const QDate date = Utc(seconds).date();
    if (step.unit == TimeStep::Months)
        return (std::int64_t(date.year()) * 12 + date.month() - 1) / step.count;
    return std::int64_t(date.year()) / step.count;
}

QDateTime StepStart(std::int64_t index, const TimeStep& step) {
    if (step.unit == TimeStep::Seconds) return Utc(std::uint32_t(index * step.count));
    if (step.unit == TimeStep::Months) {
        const std::int64_t month = index * step.count;
        return QDateTime(QDate(int(month / 12), int(month % 12) + 1, 1), QTime(0, 0), Qt::UTC);
    }
    return QDateTime(QDate(int(index * step.count), 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace

double NiceTickInterval(double span, int maxTicks) {
    // A zero, negative, NaN or infinite span or tick count gives the interval 1.
    const double raw = span / std::max(maxTicks, 1);
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    // For example, span 730 over 10 ticks gives raw 73 and decade 10; 10, 20 and 50 fall short, so
    // the interval is 100.
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * decade >= raw * (1 - 1e-12)) return step * decade;
    return 10 * decade;
}

double FrameTickInterval(double span, int maxTicks) {
    return std::max(1.0, NiceTickInterval(span, maxTicks));
}

void SetAxisRange(QValueAxis* axis, double min, double max, double interval) {
    if (interval >= axis->tickInterval()) {
        axis->setTickInterval(interval); // fewer ticks over the old range
        axis->setRange(min, max);
    } else {
        axis->setRange(min, max); // the old, wider interval over the new range
        axis->setTickInterval(interval);
    }
}

QString ValueLabelFormat(double step) {
    int decimals = 0;
    // Adds decimals until the step times ten to that power is whole, stopping at 6. For example,
    // 0.25 fails at 0 and 1 decimals and passes at 2, which gives "%.2f". A step that is not
    // positive or not finite gives "%.0f".
    if (step > 0 && std::isfinite(step))
        while (decimals < 6 &&
               std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) >
                   1e-6 * step * std::pow(10.0, decimals))
            ++decimals;
    return QStringLiteral("%.%1f").arg(decimals);
}

TimeStep ChooseTimeStep(double span, int maxTicks) {
    for (const TimeStep& step : Steps)
        if (span / ApproximateSeconds(step) <= std::max(maxTicks, 1)) return step;
    // No step fits, because the span is too long even at 100 years: the longest step is used
    // anyway.
    return Steps[std::size(Steps) - 1];
}

QList<TimeTick> TimeTicks(double from, double to, const QLocale& locale, int maxTicks, double minGap) {
    QList<TimeTick> ticks;
    // A reversed range, or one with a NaN or infinite end, gives no ticks.
    if (!(from <= to) || !std::isfinite(from) || !std::isfinite(to)) return ticks;
    const TimeStep step = ChooseTimeStep(to - from, maxTicks);
    // Steps of a day or more are labelled with the date alone.
    const bool byDay = ApproximateSeconds(step) >= Day;
    QDate lastDay;
    const auto label = [&](const QDateTime& at) {
        QString text = locale.toString(at.date(), QLocale::ShortFormat);
        if (!byDay) {
            const QString time = locale.toString(at.time(), QLocale::ShortFormat);
            // The lambda keeps lastDay between calls, so a time-only label appears only while the
            // day stays the same. The first tick always gets its date, because lastDay starts out
            // invalid.
            text = at.date() == lastDay ? time : text + QLatin1Char(' ') + time;
        }
        lastDay = at.date();
        return WithoutDirectionMarks(text); // as the time box writes it
    };
    // Fractional or out-of-range times are clamped into the unsigned 32-bit seconds range before
    // conversion.
    const auto seconds = [](double t) { return std::uint32_t(std::clamp(std::floor(t), 0.0, 4294967295.0)); };
    ticks.append({from, label(Utc(seconds(from)))});
    // A range narrower than minGap gets only its first tick, not its last.
    if (to - from < minGap) return ticks;
    std::vector<double> starts;
    // Starts at the step after the one holding from, since that step's own start lies at or before
    // from.
    for (std::int64_t index = StepIndex(seconds(from), step) + 1;; ++index) {
        const QDateTime start = StepStart(index, step);
        const double at = double(start.toSecsSinceEpoch());
        // Stops minGap short of to, so the end tick keeps its distance. The count cap bounds the
        // loop when minGap rejects many starts.
        if (at > to - minGap || starts.size() > 4 * std::size_t(maxTicks)) break;
        if (at - from >= minGap && (starts.empty() || at - starts.back() >= minGap)) starts.push_back(at);
    }
    for (double at : starts)
        ticks.append({at, label(Utc(seconds(at)))});
    ticks.append({to, label(Utc(seconds(to)))});
    return ticks;
}

} // namespace corvane
