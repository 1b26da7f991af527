// The terminal chart of `zccli trend`: a block chart of one series, each
// column the mean of the records in its slice of time, bars built from
// eighth blocks (or ASCII characters), with a value axis on the left and a
// time axis below.
#pragma once

#include <string>
#include <vector>

#include "zccli_series.h"

namespace zccli {

struct ChartOptions {
    int width = 80;   // characters per line, axis labels included
    int height = 12;  // rows of bars
    bool ascii = false;
};

// Smallest sizes a chart is drawn at.
constexpr int kChartMinWidth = 24;
constexpr int kChartMinHeight = 2;

// The chart's lines: a title, `height` rows of bars, the axis line and the
// time labels (height + 3 lines), none wider than `width` characters. The
// time axis runs from `from` to `to`; columns without a value in force are
// left empty (before the first record, or after a record without data).
// Sizes below the minimums are raised to them.
std::vector<std::string> render_chart(const Series& series, double from, double to,
                                      ChartOptions options);

// Characters (code points) in a UTF-8 text: the chart's display width.
size_t display_width(const std::string& text);

}  // namespace zccli
