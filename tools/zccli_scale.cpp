/*
 * Computes chart axes and labels. Value axes snap to a 1, 2 or 5 times 10^n step that covers the
 * data. Time axes take the smallest step from a fixed table that stays within the tick limit,
 * aligned to the local clock. Labels use the step to pick the number of decimals or a date/time
 * format.
 */
#include "zccli_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace zccli {

namespace {

// raw must be positive for log10. For raw 0.3, mag is 0.1; 0.3 is above 0.1 and 0.2, so the step
// is 0.5. The 1e-9 tolerance stops rounding error from pushing an exact 2 × mag up to 5 × mag.
double round_step(double raw) {
    double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag * (1 + 1e-9)) return m * mag;
    return 10 * mag;
}

// Seconds east of UTC at time t in the local zone.
long local_offset(double t) {
    time_t secs = static_cast<time_t>(std::floor(t));
    tm local{};
    // A failed conversion gives an offset of 0, which is UTC.
    if (!localtime_r(&secs, &local)) return 0;
    return local.tm_gmtoff;
}

}  // namespace

ValueAxis value_axis(double min, double max, int max_ticks) {
    ValueAxis a;
    // Non-finite input is treated as a flat range at 0, which the widening below turns into [-1,
    // 1].
    if (!std::isfinite(min) || !std::isfinite(max)) min = max = 0;
    if (min > max) std::swap(min, max);
    // A flat range is padded by 5% of its value, or by 1 at zero. For example, min = max = 100
    // gives [95, 105].
    if (max - min < 1e-12 * std::max(1.0, std::fabs(max))) {
        double pad = min == 0 ? 1 : std::fabs(min) * 0.05;
        min -= pad;
        max += pad;
    }
    max_ticks = std::max(max_ticks, 2);
    // For min 0, max 7 and max_ticks 5, raw is 1.75, so the step is 2. That gives lo 0, hi 8 and
    // ticks 0, 2, 4, 6, 8.
    a.step = round_step((max - min) / (max_ticks - 1));
    // The 1e-9 nudges keep a bound already on a multiple of the step from moving out by a whole
    // step because of rounding.
    a.lo = std::floor(min / a.step + 1e-9) * a.step;
    a.hi = std::ceil(max / a.step - 1e-9) * a.step;
    if (a.hi <= a.lo) a.hi = a.lo + a.step;
    int n = static_cast<int>(std::llround((a.hi - a.lo) / a.step));
    for (int i = 0; i <= n; ++i) {
        double v = a.lo + i * a.step;
        // Near-zero ticks are snapped to exactly 0 so labels never show "-0".
        a.ticks.push_back(std::fabs(v) < a.step * 1e-9 ? 0.0 : v);
    }
    return a;
}

std::string tick_label(double v, double step) {
    char text[48];
    double mag = std::fabs(step);
    // Very large or very tiny steps use three significant digits.
    if (mag != 0 && (mag >= 1e9 || mag < 1e-6)) {
        std::snprintf(text, sizeof text, "%.3g", v);
    } else {
        // The decimals come from ceil(-log10(step)). For example, step 0.05 gives 2 and step 0.1
        // gives 1, with 1e-9 guarding the exact power.
        int decimals = mag >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(mag) - 1e-9));
        std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 9), v);
    }
    return text;
}

TimeAxis time_axis(double from, double to, int max_ticks) {
    static const double steps[] = {1,     2,     5,     10,     15,     30,     60,      120,
                                   300,   600,   900,   1800,   3600,   7200,   10800,   21600,
                                   43200, 86400, 172800, 604800, 2592000, 7776000, 31536000};
    TimeAxis a;
    double span = to - from;
    max_ticks = std::max(max_ticks, 1);
    // The one-year step is the fallback when even it gives more than max_ticks ticks.
    a.step = steps[std::size(steps) - 1];
    for (double s : steps)
        if (span / s <= max_ticks) { a.step = s; break; }
    // A zero, negative or NaN span returns the step with no ticks.
    if (!(span > 0) || !std::isfinite(span)) return a;
    // Ticks on the local clock: 10:00, not 10:00 UTC shown as 11:00.
    double off = static_cast<double>(local_offset(from));
    // Aligns to multiples of the step on the local clock. With an offset of 3600 and a step of
    // 3600, ticks fall on local full hours.
    double t = std::ceil((from + off) / a.step) * a.step - off;
    // Capped at 1000 ticks.
    for (; t <= to && a.ticks.size() < 1000; t += a.step) a.ticks.push_back(t);
    return a;
}

std::string time_label(double t, double step, double span) {
    const char* format = "%H:%M";
    // Date only for steps of a day or more. Month, day and time for ranges of a day or more.
    // Seconds for steps under a minute.
    if (step >= 86400) format = "%Y-%m-%d";
    else if (span >= 86400) format = "%m-%d %H:%M";
    else if (step < 60) format = "%H:%M:%S";
    time_t secs = static_cast<time_t>(std::floor(t));
    tm local{};
    char text[32];
    // Returns "?" when conversion or formatting fails.
    if (!localtime_r(&secs, &local) || !strftime(text, sizeof text, format, &local)) return "?";
    return text;
}

}  // namespace zccli
