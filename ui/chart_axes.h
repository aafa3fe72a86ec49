#pragma once

#include "chart_reduction.h"
#include "frame_table.h"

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

// One tick of a time axis: at a frame, labelled with the start of the step the frame falls in.
struct TimeTick {
    std::size_t frame;
    QString label;
};

// The ticks of a time axis over the frames of span: the first frame of span that falls in each
// step of satellite time, in frame order, later steps only (a frame whose clock went back gets
// none), and none closer than minGap frames to the tick before it. Labels are the step's start
// in the locale's short time form for steps under a day, with its short date in front where
// the day changes; its short date for longer steps. Steps are chosen so that the time from the
// first to the last frame of span makes at most maxTicks of them.
QList<TimeTick> TimeTicks(const FrameTable& frames, FrameSpan span, const QLocale& locale, int maxTicks,
                          double minGap);

} // namespace corvane
