#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <cstdint>

class QValueAxis;

namespace corvane {

// A tick interval of 1, 2 or 5 times a power of ten that gives at most maxTicks ticks over span.
double NiceTickInterval(double span, int maxTicks);
// The same, never below 1: frame numbers are whole.
double FrameTickInterval(double span, int maxTicks);

// Sets a dynamic-tick axis to [min, max] with ticks every interval. The axis builds its tick
// items at every change, so the two are set in the order that never asks for more ticks than
// the old or the new setting has: a wide range with the narrow interval of a short one would
// build hundreds of thousands of ticks.
void SetAxisRange(QValueAxis* axis, double min, double max, double interval);

// A printf format for value axis labels ticks step apart: as many decimals as the step needs.
QString ValueLabelFormat(double step);

// A step of satellite time between the ticks of a time axis: seconds, months or years.
struct TimeStep {
    enum Unit { Seconds, Months, Years };
    Unit unit = Seconds;
    std::int64_t count = 60;

    bool operator==(const TimeStep&) const = default;
};

// The shortest step of 1, 2, 5, 10, 15 or 30 minutes; 1, 2, 3, 6 or 12 hours; 1, 2, 7 or 14
// days; 1, 2, 3 or 6 months; or 1, 2, 5, 10, 20, 50 or 100 years that cuts span seconds into
// at most maxTicks steps.
TimeStep ChooseTimeStep(double span, int maxTicks);

// One tick of a time axis: at a satellite time (seconds since 1970), labelled.
struct TimeTick {
    double at;
    QString label;
};

// The ticks of a time axis over the satellite times [from, to]: the first and the last time of
// the range, labelled as they are, and between them the start of every step of time, where it
// lies at least minGap seconds from the ticks beside it. Steps are chosen so that the range makes
// at most maxTicks of them. Labels are the locale's short time form for steps under a day, with
// its short date in front where the day changes (and on the first tick); its short date for
// longer steps.
QList<TimeTick> TimeTicks(double from, double to, const QLocale& locale, int maxTicks, double minGap);

} // namespace corvane
