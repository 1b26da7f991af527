#include "zccli_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zccli_scale.h"
#include "zccli_time.h"

namespace zccli {

namespace {

struct Glyphs {
    const char* fill[9];  // by eighths of a cell
    const char* tick;     // value axis at a labelled row
    const char* rule;     // value axis elsewhere
    const char* corner;
    const char* line;     // time axis
    const char* mark;     // time axis at a tick
};

const Glyphs kUnicode = {{" ", "\u2581", "\u2582", "\u2583", "\u2584", "\u2585", "\u2586", "\u2587", "\u2588"},
                         "\u2524", "\u2502", "\u2514", "\u2500", "\u252C"};
const Glyphs kAscii = {{" ", ".", ".", "-", "-", "=", "=", "#", "#"}, "+", "|", "+", "-", "+"};

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The value of each column: the mean of the records inside it, else the
// value in force at its start (a record's value holds until the next
// record; a record without data ends it). NaN where none is in force.
std::vector<double> column_values(const Series& s, double from, double to, int cols) {
    std::vector<double> out(cols, kNone);
    double dt = (to - from) / cols;
    double held = kNone;
    size_t i = 0;
    for (int c = 0; c < cols; ++c) {
        double end = from + (c + 1) * dt;
        double sum = 0;
        int n = 0;
        for (; i < s.samples.size(); ++i) {
            const Sample& r = s.samples[i];
            if (c + 1 < cols ? r.time >= end : r.time > to) break;
            bool inside = r.time >= from;
            if (inside && r.has_value() && std::isfinite(r.value)) { sum += r.value; ++n; }
            held = r.has_value() ? r.value : kNone;
        }
        out[c] = n > 0 ? sum / n : held;
    }
    return out;
}

// The smallest and largest value that any column can show: the values of
// the records inside the range and the value in force at its start (column
// means lie between them). False when there is none.
bool value_range(const Series& s, double from, double to, double& lo, double& hi) {
    bool any = false;
    double held = kNone;
    auto take = [&](double v) {
        if (!std::isfinite(v)) return;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    };
    for (const Sample& r : s.samples) {
        if (r.time < from) { held = r.has_value() ? r.value : kNone; continue; }
        if (r.time > to) break;
        if (r.has_value()) take(r.value);
    }
    take(held);
    return any;
}

std::string pad_left(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Truncates to `width` code points.
std::string clip(const std::string& s, size_t width) {
    size_t points = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && points++ == width) return s.substr(0, i);
    }
    return s;
}

std::string title(const Series& s, double from, double to, size_t width) {
    size_t n = s.samples.size();
    // Most telling first: a narrow chart loses the end of its title.
    std::string t = s.name + (s.unit.empty() ? "" : " [" + s.unit + "]") + "  " + s.mode + "  " + std::to_string(n) +
                    (n == 1 ? " record  " : " records  ") +
                    format_range(from, to);
    return clip(t, width);
}

// Row (0 at the top) where a value-axis tick is labelled.
int tick_row(double v, const ValueAxis& a, int rows) {
    double level = (v - a.lo) / (a.hi - a.lo) * rows;
    return std::clamp(rows - static_cast<int>(std::ceil(level - 1e-9)), 0, rows - 1);
}

std::vector<std::string> value_labels(const ValueAxis& a, int rows) {
    std::vector<std::string> labels(rows);
    for (double v : a.ticks) {
        int r = tick_row(v, a, rows);
        if (labels[r].empty()) labels[r] = tick_label(v, a.step);
    }
    return labels;
}

// Height of a column's bar in eighths of a cell; a present value shows at
// least one eighth so that it differs from an empty column.
int bar_eighths(double v, const ValueAxis& a, int rows) {
    if (!std::isfinite(v)) return 0;
    double e = std::round((v - a.lo) / (a.hi - a.lo) * rows * 8);
    return std::clamp(static_cast<int>(e), 1, rows * 8);
}

void add_time_axis(std::vector<std::string>& lines, const Glyphs& g, double from, double to, int gutter,
                   int cols) {
    TimeAxis ta = time_axis(from, to, std::max(1, cols / 12));
    std::string axis = std::string(gutter, ' ') + g.corner;
    std::string labels(gutter + 1, ' ');
    std::vector<bool> marked(cols, false);
    size_t free_from = labels.size();
    size_t limit = static_cast<size_t>(gutter + 1 + cols);
    double dt = (to - from) / cols;
    for (double t : ta.ticks) {
        int c = std::clamp(static_cast<int>((t - from) / dt), 0, cols - 1);
        std::string text = time_label(t, ta.step, to - from);
        size_t at = gutter + 1 + c;
        if (at < free_from || at + text.size() > limit) continue;
        labels.resize(at, ' ');
        labels += text;
        free_from = labels.size() + 1;
        marked[c] = true;
    }
    for (int c = 0; c < cols; ++c) axis += marked[c] ? g.mark : g.line;
    lines.push_back(axis);
    lines.push_back(labels);
}

std::string bar_row(const std::vector<double>& values, const ValueAxis& axis, const Glyphs& g, int rows, int r) {
    std::string line;
    int base = (rows - 1 - r) * 8;
    for (double v : values) line += g.fill[std::clamp(bar_eighths(v, axis, rows) - base, 0, 8)];
    return line;
}

std::string note_row(int cols) {
    std::string note = clip(" (no values in this range)", cols);
    return note + std::string(cols - note.size(), ' ');
}

}  // namespace

size_t display_width(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::vector<std::string> render_chart(const Series& series, double from, double to, ChartOptions o) {
    const Glyphs& g = o.ascii ? kAscii : kUnicode;
    int rows = std::max(o.height, kChartMinHeight);
    int width = std::max(o.width, kChartMinWidth);
    if (!(to > from)) to = from + 1;

    std::vector<std::string> lines{title(series, from, to, width)};
    double lo = kNone, hi = kNone;
    bool empty = !value_range(series, from, to, lo, hi);
    ValueAxis axis = value_axis(empty ? 0 : lo, empty ? 1 : hi, std::max(2, rows / 2 + 1));
    std::vector<std::string> labels = value_labels(axis, rows);
    int gutter = 0;
    for (const std::string& l : labels) gutter = std::max(gutter, static_cast<int>(l.size()));
    gutter = std::min(gutter + 1, width / 2);
    int cols = width - gutter - 1;

    std::vector<double> values = column_values(series, from, to, cols);
    for (int r = 0; r < rows; ++r) {
        std::string line = pad_left(labels[r].empty() ? "" : labels[r] + " ", gutter).substr(0, gutter);
        line += labels[r].empty() ? g.rule : g.tick;
        line += empty && r == rows / 2 ? note_row(cols) : bar_row(values, axis, g, rows, r);
        lines.push_back(line);
    }
    add_time_axis(lines, g, from, to, gutter, cols);
    return lines;
}

}  // namespace zccli
