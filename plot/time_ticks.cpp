/*
 * Chooses a round tick step for a time span and places labelled ticks on its multiples.
 * RoundTimeTicks asks RoundTimeStep for the step, picks the label pattern from step and span, with
 * PatternWithoutSeconds for steps of a minute or more, and formats one label per tick.
 */
#include "time_ticks.h"

#include <algorithm>
#include <array>

#include "platform/datetime.h"

namespace qv {

namespace {

constexpr PlotMillis kSecond = 1000;
constexpr PlotMillis kMinute = 60 * kSecond;
constexpr PlotMillis kHour = 60 * kMinute;
constexpr PlotMillis kDay = 24 * kHour;
// Day 0 of the local milliseconds (30 December 1899) was a Saturday: weeks are
// counted from the Monday after it.
constexpr PlotMillis kFirstMonday = 2 * kDay;

// Must stay in rising order: RoundTimeStep takes the first step that fits.
constexpr std::array kSteps{
    kSecond,     2 * kSecond,  5 * kSecond,  10 * kSecond, 15 * kSecond, 30 * kSecond,
    kMinute,     2 * kMinute,  5 * kMinute,  10 * kMinute, 15 * kMinute, 30 * kMinute,
    kHour,       2 * kHour,    3 * kHour,    6 * kHour,    12 * kHour,   kDay,
    2 * kDay,    7 * kDay,     14 * kDay,    28 * kDay,
};

PlotMillis FloorDiv(PlotMillis a, PlotMillis b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

// A span with both ends included holds at most span / step + 1 ticks. For 600000 ms and 6 ticks,
// one minute could give 11, two minutes give 6 and are taken.
PlotMillis RoundTimeStep(PlotMillis span, int most) {
    const PlotMillis ticks = std::max(1, most);
    for (PlotMillis step : kSteps)
        if (span / step + 1 <= ticks) return step;
    // Longer than anything a session records: as many weeks as it takes.
    const PlotMillis week = 7 * kDay;
    // For 100 days and 2 ticks, 100 / 14 + 1 makes 8 weeks.
    return (span / (ticks * week) + 1) * week;
}

std::string PatternWithoutSeconds(const std::string& timePattern) {
    bool quoted = false;
    for (std::size_t i = 0; i < timePattern.size(); ++i) {
        // Letters between quotes are literal text, so an s there is no seconds field.
        if (timePattern[i] == '\'') quoted = !quoted;
        if (quoted || timePattern[i] != 's') continue;
        std::size_t end = i;
        while (end < timePattern.size() && timePattern[end] == 's') ++end;
        // The separator before the seconds goes with them.
        std::size_t begin = i;
        while (begin > 0 && (timePattern[begin - 1] == ':' || timePattern[begin - 1] == '.')) --begin;
        return timePattern.substr(0, begin) + timePattern.substr(end);
    }
    return timePattern;
}

std::vector<TimeTick> RoundTimeTicks(PlotMillis from, PlotMillis to, int most, const Locale& locale) {
    std::vector<TimeTick> ticks;
    if (to < from) return ticks;
    const PlotMillis step = RoundTimeStep(to - from, most);
    const PlotMillis origin = step >= 7 * kDay ? kFirstMonday : 0;
    std::string pattern;
    if (step >= kDay)
        pattern = locale.shortDateFormat;
    else {
        pattern = step >= kMinute ? PatternWithoutSeconds(locale.longTimeFormat) : locale.longTimeFormat;
        if (to - from > kDay) pattern = locale.shortDateFormat + "\n" + pattern;
    }
    // Starts at the first multiple not before from: at a step of 5000, from 12000 gives 15000,
    // while 10000 gives 10000 itself.
    for (PlotMillis t = origin + (FloorDiv(from - origin - 1, step) + 1) * step; t <= to; t += step)
        ticks.push_back(TimeTick{t, FormatDateTimePattern(pattern, MillisecondsToDateTime(t))});
    return ticks;
}

}  // namespace qv
