// zccli history NAME... [--from T] [--to T] [--mode M] [--interval S] [--csv]:
// history records as a table per point, or as one CSV table.
#include <cstdio>

#include "zccli.h"
#include "zccli_format.h"
#include "zccli_history_read.h"
#include "zccli_session.h"
#include "zccli_status.h"
#include "zccli_table.h"
#include "zccli_time.h"

namespace zccli {

namespace {

// Modes whose records carry the point's own values (so its digital texts
// apply); flow is value x seconds, so the unit does not.
std::string cell(double v, const PointInfo& info, int mode) {
    // Modes 0, 1, 2 and 4 (raw, span, plot, arch) keep the point's type and unit. Other modes set
    // the type to -1 so no digital texts apply, and flow (8) also drops the unit.
    if (mode == 0 || mode == 1 || mode == 2 || mode == 4) return value_text(v, info);
    PointInfo plain = info;
    plain.type = -1;
    if (mode == 8) plain.unit.clear();
    return value_text(v, plain);
}

// CSV rows carry the name and the raw seconds so that all points fit one table. Table rows omit
// the name because each point has its own heading.
std::vector<Row> sample_rows(const PointHistory& p, const PointInfo& info, int mode, bool csv) {
    std::vector<Row> rows;
    for (const Sample& s : p.series.samples) {
        if (csv)
            rows.push_back({p.name, format_local(s.time, true), format_value(s.time), format_value(s.value),
                            format_status(s.status), quality_text(s.status), status_flags(s.status)});
        else
            rows.push_back({format_local(s.time), cell(s.value, info, mode), format_status(s.status),
                            quality_text(s.status), status_flags(s.status)});
    }
    return rows;
}

// Builds ten columns in the order of kStatHeader. CSV puts the name in front, giving the eleven of
// kStatCsv, and uses full-precision values instead of the 9-digit format_short.
std::vector<Row> stat_rows(const PointHistory& p, bool csv) {
    std::vector<Row> rows;
    for (const ZCStatValue& s : p.stats) {
        int status = static_cast<unsigned short>(s.status);
        // format_value and format_short share a signature, so one function pointer serves both
        // formats.
        auto num = csv ? format_value : format_short;
        Row r = {format_local(s.time, csv), format_status(status), num(s.value1), num(s.value2), num(s.value3),
                 format_local(s.time1, csv), format_local(s.time2, csv), num(s.value4), num(s.value5), num(s.value6)};
        if (csv) r.insert(r.begin(), p.name);
        rows.push_back(r);
    }
    return rows;
}

const Row kStatHeader = {"TIME", "STATUS", "MIN", "MAX", "AVG", "MIN TIME", "MAX TIME", "MEAN", "STDEV", "SUM"};
const Row kStatCsv = {"name", "time", "status", "min", "max", "avg", "min_time", "max_time", "mean", "stdev", "sum"};

// Prints one block per point: a heading with mode and range, then either its error or its record
// count and table. The interval is shown only for modes other than raw and arch.
void print_text(const HistoryQuery& q, const std::vector<PointHistory>& points, const std::vector<PointInfo>& info) {
    for (size_t i = 0; i < points.size(); ++i) {
        const PointHistory& p = points[i];
        if (i > 0) std::printf("\n");
        size_t n = q.mode == kModeStat ? p.stats.size() : p.series.samples.size();
        std::printf("%s  %s  %s", p.name.c_str(), q.mode_name.c_str(), format_range(q.from, q.to).c_str());
        if (q.mode != 0 && q.mode != 4) std::printf("  every %d s", q.interval);
        if (p.error != 0) {
            std::printf("  error %d (%s)\n", p.error, explain(p.error));
            continue;
        }
        std::printf("  %zu record%s\n", n, n == 1 ? "" : "s");
        if (q.mode == kModeStat) print_table(kStatHeader, stat_rows(p, false));
        else print_table({"TIME", "VALUE", "STATUS", "QUALITY", "FLAGS"}, sample_rows(p, info[i], q.mode, false));
    }
}

void print_csv_all(const HistoryQuery& q, const std::vector<PointHistory>& points) {
    std::vector<Row> rows;
    for (const PointHistory& p : points) {
        // A failed point has no records, so it adds no rows here; its error is reported on stderr
        // by history.
        std::vector<Row> part = q.mode == kModeStat ? stat_rows(p, true) : sample_rows(p, PointInfo{}, q.mode, true);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    if (q.mode == kModeStat) print_csv(kStatCsv, rows);
    else print_csv({"name", "time", "seconds", "value", "status", "quality", "flags"}, rows);
}

}  // namespace

// Relative --from and --to times are resolved against the server's clock. A missing name or a bad
// option ends with the usage text.
int history(ZCClient* client, const Options& options, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    HistoryQuery q;
    if (!parse_args(in, {std::begin(kHistoryOptions), std::end(kHistoryOptions)}, {"--csv"}, args, error) ||
        args.positional.empty() || !history_query(args, server_now(client), q, error)) {
        std::fprintf(stderr,
                     "zccli: %s\nusage: zccli history NAME... [--from T] [--to T] [--mode M] [--interval S] [--csv]\n",
                     error.empty() ? "history needs at least one point name" : error.c_str());
        return kExitUsage;
    }
    std::vector<PointHistory> points;
    read_history(client, q, points);
    bool csv = args.switches.count("--csv") > 0;
    int failed = 0;
    for (const PointHistory& p : points) {
        failed += p.error != 0;
        // CSV has no place for a point's error, so each one also goes to stderr; the text format
        // prints errors in the point's heading.
        if (csv && p.error != 0)
            std::fprintf(stderr, "zccli: %s: error %d (%s)\n", p.name.c_str(), p.error, explain(p.error));
    }
    if (csv) print_csv_all(q, points);
    else print_text(q, points, point_info(client, options, q.names));
    return failed ? kExitFailed : kExitOk;
}

}  // namespace zccli
