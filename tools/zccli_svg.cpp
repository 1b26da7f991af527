#include "zccli_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "zccli_scale.h"
#include "zccli_time.h"

namespace zccli {

namespace {

constexpr double kLeft = 72, kRight = 20, kTop = 40, kBottom = 44;

struct Frame {
    double x0, y0, w, h;  // plot area
    double from, to;
    ValueAxis axis;

    double x(double t) const { return x0 + std::clamp((t - from) / (to - from), 0.0, 1.0) * w; }
    double y(double v) const { return y0 + h - std::clamp((v - axis.lo) / (axis.hi - axis.lo), 0.0, 1.0) * h; }
};

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Records inside the range, plus the last one before it (its value holds
// into the range).
std::vector<Sample> visible(const Series& s, double from, double to) {
    std::vector<Sample> out;
    for (const Sample& r : s.samples) {
        if (r.time < from) { out.assign(1, r); out[0].time = from; continue; }
        if (r.time > to) break;
        out.push_back(r);
    }
    return out;
}

ValueAxis axis_of(const std::vector<Sample>& samples) {
    bool any = false;
    double lo = 0, hi = 1;
    for (const Sample& r : samples) {
        if (!r.has_value() || !std::isfinite(r.value)) continue;
        lo = any ? std::min(lo, r.value) : r.value;
        hi = any ? std::max(hi, r.value) : r.value;
        any = true;
    }
    return value_axis(lo, hi, 6);
}

std::string grid(const Frame& f) {
    std::string out = "<g class=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (double v : f.axis.ticks)
        out += "<line x1=\"" + num(f.x0) + "\" y1=\"" + num(f.y(v)) + "\" x2=\"" + num(f.x0 + f.w) + "\" y2=\"" +
               num(f.y(v)) + "\"/>\n";
    TimeAxis ta = time_axis(f.from, f.to, std::max(1, static_cast<int>(f.w / 90)));
    for (double t : ta.ticks)
        out += "<line x1=\"" + num(f.x(t)) + "\" y1=\"" + num(f.y0) + "\" x2=\"" + num(f.x(t)) + "\" y2=\"" +
               num(f.y0 + f.h) + "\"/>\n";
    out += "</g>\n<g class=\"labels\" font-family=\"sans-serif\" font-size=\"12\" fill=\"#333333\">\n";
    for (double v : f.axis.ticks)
        out += "<text x=\"" + num(f.x0 - 6) + "\" y=\"" + num(f.y(v) + 4) + "\" text-anchor=\"end\">" +
               xml_escape(tick_label(v, f.axis.step)) + "</text>\n";
    for (double t : ta.ticks)
        out += "<text x=\"" + num(f.x(t)) + "\" y=\"" + num(f.y0 + f.h + 18) + "\" text-anchor=\"middle\">" +
               xml_escape(time_label(t, ta.step, f.to - f.from)) + "</text>\n";
    return out + "</g>\n";
}

// Runs of records with values; a record without data ends a run.
std::vector<std::vector<Sample>> runs(const std::vector<Sample>& samples) {
    std::vector<std::vector<Sample>> out(1);
    for (const Sample& r : samples) {
        if (r.has_value() && std::isfinite(r.value)) out.back().push_back(r);
        else if (!out.back().empty()) out.emplace_back();
    }
    if (out.back().empty()) out.pop_back();
    return out;
}

std::string line_of(const std::vector<Sample>& run, const Frame& f, bool step, double to) {
    if (run.size() == 1 && !step)
        return "<circle cx=\"" + num(f.x(run[0].time)) + "\" cy=\"" + num(f.y(run[0].value)) + "\" r=\"2\"/>\n";
    std::string points;
    for (size_t i = 0; i < run.size(); ++i) {
        if (step && i > 0) points += num(f.x(run[i].time)) + "," + num(f.y(run[i - 1].value)) + " ";
        points += num(f.x(run[i].time)) + "," + num(f.y(run[i].value)) + " ";
    }
    // A held value lasts to the end of the range.
    if (step) points += num(f.x(to)) + "," + num(f.y(run.back().value));
    return "<polyline fill=\"none\" points=\"" + points + "\"/>\n";
}

// Dashed lines at the alarm limits that lie inside the value axis.
std::string limits(const std::vector<double>& values, const Frame& f) {
    std::string out = "<g class=\"limits\" stroke=\"#d62728\" stroke-width=\"1\" stroke-dasharray=\"6,4\">\n";
    for (double v : values)
        if (std::isfinite(v) && v >= f.axis.lo && v <= f.axis.hi)
            out += "<line x1=\"" + num(f.x0) + "\" y1=\"" + num(f.y(v)) + "\" x2=\"" + num(f.x0 + f.w) + "\" y2=\"" +
                   num(f.y(v)) + "\"/>\n";
    return out + "</g>\n";
}

std::string data(const std::vector<Sample>& samples, const Frame& f, bool step) {
    std::string out = "<g class=\"series\" stroke=\"#1f6fb4\" stroke-width=\"1.5\" fill=\"#1f6fb4\">\n";
    for (const auto& run : runs(samples)) out += line_of(run, f, step, f.to);
    out += "</g>\n<g class=\"bad\" fill=\"#d62728\">\n";
    for (const Sample& r : samples)
        if (r.has_value() && (r.status & kStatusBad) && std::isfinite(r.value))
            out += "<circle cx=\"" + num(f.x(r.time)) + "\" cy=\"" + num(f.y(r.value)) + "\" r=\"3\"/>\n";
    return out + "</g>\n";
}

}  // namespace

std::string xml_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string render_svg(const Series& series, double from, double to, SvgOptions o) {
    int width = std::max(o.width, kSvgMinWidth), height = std::max(o.height, kSvgMinHeight);
    if (!(to > from)) to = from + 1;
    std::vector<Sample> samples = visible(series, from, to);
    Frame f{kLeft, kTop, width - kLeft - kRight, height - kTop - kBottom, from, to, axis_of(samples)};
    std::string w = std::to_string(width), h = std::to_string(height);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                      "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
    std::string title = series.name + (series.unit.empty() ? "" : " [" + series.unit + "]") + " (" + series.mode +
                        ")  " + format_range(from, to);
    out += "<title>" + xml_escape(title) + "</title>\n";
    out += "<text x=\"" + num(kLeft) + "\" y=\"24\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#000000\">" +
           xml_escape(title) + "</text>\n";
    out += grid(f);
    out += "<rect class=\"frame\" x=\"" + num(f.x0) + "\" y=\"" + num(f.y0) + "\" width=\"" + num(f.w) +
           "\" height=\"" + num(f.h) + "\" fill=\"none\" stroke=\"#888888\"/>\n";
    out += limits(series.limits, f);
    out += data(samples, f, series.step);
    return out + "</svg>\n";
}

}  // namespace zccli
