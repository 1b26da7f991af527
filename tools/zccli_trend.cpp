// zccli trend NAME... [--from T] [--to T] [--mode M] [--interval S]
//   [--width N] [--height N] [--ascii] [--svg FILE] [--svg-width N] [--svg-height N]:
// history drawn as a chart in the terminal, and as an SVG file.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "zccli.h"
#include "zccli_args.h"
#include "zccli_chart.h"
#include "zccli_history_read.h"
#include "zccli_session.h"
#include "zccli_svg.h"

namespace zccli {

namespace {

constexpr int kDigital = 1, kI2 = 2, kI4 = 3;

// The terminal's width, else $COLUMNS, else 80.
int terminal_width() {
    winsize ws{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    if (const char* c = std::getenv("COLUMNS")) {
        int n = std::atoi(c);
        if (n > 0) return n;
    }
    return 80;
}

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "zccli: %s\nusage: zccli trend NAME... [--from T] [--to T] [--mode M] [--interval S]\n"
                 "         [--width N] [--height N] [--ascii] [--svg FILE] [--svg-width N] [--svg-height N]\n",
                 why.c_str());
    return kExitUsage;
}

// A value holds until the next record for digital and integer points, and
// over the interval of a statistic.
bool steps(int type, int mode) { return type == kDigital || type == kI2 || type == kI4 || mode >= 8; }

// The SVG of each point: FILE for one point, FILE with the point's name
// before the extension for several.
std::string svg_path(const std::string& file, const std::string& name, size_t points) {
    if (points == 1) return file;
    size_t dot = file.rfind('.');
    size_t slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + "-" + name;
    return file.substr(0, dot) + "-" + name + file.substr(dot);
}

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int trend(ZCClient* client, const Options& options, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    std::set<std::string> valued(std::begin(kHistoryOptions), std::end(kHistoryOptions));
    valued.insert({"--width", "--height", "--svg", "--svg-width", "--svg-height"});
    if (!parse_args(in, valued, {"--ascii"}, args, error)) return usage(error);
    if (args.positional.empty()) return usage("trend needs a point name");
    ChartOptions chart{terminal_width(), 12, args.switches.count("--ascii") > 0};
    SvgOptions svg;
    if (!int_option(args, "--width", kChartMinWidth, 1000, chart.width, error) ||
        !int_option(args, "--height", kChartMinHeight, 200, chart.height, error) ||
        !int_option(args, "--svg-width", kSvgMinWidth, 10000, svg.width, error) ||
        !int_option(args, "--svg-height", kSvgMinHeight, 10000, svg.height, error))
        return usage(error);
    HistoryQuery q;
    if (!history_query(args, server_now(client), q, error)) return usage(error);
    if (q.mode == kModeStat) return usage("trend draws values; use history --mode stat for statistics");
    std::vector<PointHistory> points;
    read_history(client, q, points);
    std::vector<PointInfo> info = point_info(client, options, q.names);
    int failed = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        PointHistory& p = points[i];
        if (p.error != 0) {
            std::fprintf(stderr, "zccli: %s: error %d (%s)\n", p.name.c_str(), p.error, explain(p.error));
            ++failed;
            continue;
        }
        p.series.step = steps(info[i].type, q.mode);
        // flow is value x seconds: neither the unit nor the limits apply.
        if (q.mode != 8) {
            p.series.unit = info[i].unit;
            p.series.limits = info[i].limits;
        }
        if (i > 0) std::printf("\n");
        for (const std::string& line : render_chart(p.series, q.from, q.to, chart)) std::printf("%s\n", line.c_str());
        if (!args.has("--svg")) continue;
        std::string path = svg_path(args.value("--svg"), p.name, points.size());
        if (!write_file(path, render_svg(p.series, q.from, q.to, svg))) {
            std::fprintf(stderr, "zccli: cannot write %s\n", path.c_str());
            ++failed;
        } else {
            std::printf("SVG written to %s\n", path.c_str());
        }
    }
    return failed ? kExitFailed : kExitOk;
}

}  // namespace zccli
