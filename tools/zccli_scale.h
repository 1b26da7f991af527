// Axis ticks shared by the terminal chart and the SVG renderer: round
// value steps (1, 2, 5 x 10^n) and clock-friendly time steps.
#pragma once

#include <string>
#include <vector>

namespace zccli {

struct ValueAxis {
    double lo = 0;
    double hi = 1;
    double step = 1;
    std::vector<double> ticks;  // lo, lo + step, ..., hi
};

// An axis that covers [min, max] with about `max_ticks` round ticks. A flat
// range is widened around its value so that it still has a height.
ValueAxis value_axis(double min, double max, int max_ticks);

// A tick label: as many decimals as the step needs, no exponent for usual
// magnitudes ("0.25", "300", "1.5e+06" only for very large or tiny steps).
std::string tick_label(double v, double step);

// Time ticks inside [from, to] on local-clock multiples of a step chosen
// from 1 s ... 1 year so that there are at most `max_ticks`.
struct TimeAxis {
    double step = 1;
    std::vector<double> ticks;
};
TimeAxis time_axis(double from, double to, int max_ticks);

// A time tick label fitting the step and the range: "10:30:15", "10:30",
// "12-12 10:00" or "2026-12-12".
std::string time_label(double t, double step, double span);

}  // namespace zccli
