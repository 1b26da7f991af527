/*
 * Turns the history options into a HistoryQuery and reads each point's records. history_query
 * upper-cases the names, resolves --from and --to against the server's time and checks their
 * order, then reads the mode and finally the interval, whose default depends on both the range and
 * the mode. read_history splits the names by database, reads each group with read_one_database,
 * and puts the results back at the argument positions; a group whose request fails gives its code
 * to each of its points. fetch_samples and fetch_stats put the fetched records into ascending time
 * order.
 */
#include "zccli_history_read.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "zccli.h"
#include "zccli_scale.h"
#include "zccli_session.h"
#include "zccli_time.h"

namespace zccli {

const char* const kHistoryOptions[4] = {"--from", "--to", "--mode", "--interval"};

namespace {

struct ModeName {
    const char* name;
    int mode;
};
// A mode is matched by name, ignoring case, or by its exact decimal number, so "STAT" and "15"
// both select stat.
const ModeName kModes[] = {{"raw", 0},  {"span", 1}, {"plot", 2}, {"arch", 4},  {"flow", 8},  {"max", 9},
                           {"min", 10}, {"avg", 11}, {"mean", 12}, {"stdev", 13}, {"sum", 14}, {"stat", 15}};

bool parse_mode(const std::string& text, HistoryQuery& q) {
    for (const ModeName& m : kModes) {
        if (strcasecmp(text.c_str(), m.name) == 0 || text == std::to_string(m.mode)) {
            q.mode = m.mode;
            q.mode_name = m.name;
            return true;
        }
    }
    return false;
}

// Raw (0) and arch (4) take no interval; every other mode does.
bool takes_interval(int mode) { return mode != 0 && mode != 4; }

// About 60 records per range, on a round step.
int default_interval(const HistoryQuery& q) {
    double span = q.to - q.from;
    // Stat gives one record for the whole range, so the interval is the range in whole seconds, at
    // least 1: a span of 3600.7 gives 3600.
    if (q.mode == kModeStat) return static_cast<int>(std::clamp(std::floor(span), 1.0, double(INT_MAX)));
    if (!takes_interval(q.mode)) return 1;
    // The step is clamped to between 1 second and INT_MAX so that it fits an int.
    return static_cast<int>(std::clamp(time_axis(q.from, q.to, 60).step, 1.0, double(INT_MAX)));
}

bool parse_interval(const Args& args, HistoryQuery& q, std::string& error) {
    if (!args.has("--interval")) {
        q.interval = default_interval(q);
        return true;
    }
    double seconds = 0;
    if (!parse_duration(args.value("--interval"), seconds, error)) return false;
    // A fractional duration such as 1.5 s, or one above INT_MAX, cannot be sent as an int number
    // of seconds, so it is refused.
    if (seconds != std::floor(seconds) || seconds > INT_MAX) {
        error = "the interval must be whole seconds: " + args.value("--interval");
        return false;
    }
    q.interval = static_cast<int>(seconds);
    return true;
}

// Every record of a value or double result, in time order. Fetching hands
// them out newest chunk first and each chunk backwards.
std::vector<Sample> fetch_samples(ZCResult* result) {
    std::vector<Sample> out;
    constexpr int kBatch = 1024;
    std::vector<double> times(kBatch), values(kBatch);
    std::vector<short> status(kBatch);
    for (;;) {
        int n = 0;
        int more = zc2_fetch_timed_value_ex(result, kBatch, times.data(), status.data(), values.data(), &n);
        for (int i = 0; i < n; ++i) out.push_back({times[i], values[i], static_cast<unsigned short>(status[i])});
        if (more != 1) break;
    }
    // Reversing first makes records that share a time end up in their original order once the
    // stable sort has put the times in ascending order.
    std::reverse(out.begin(), out.end());
    std::stable_sort(out.begin(), out.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
    return out;
}

std::vector<ZCStatValue> fetch_stats(ZCResult* result) {
    std::vector<ZCStatValue> out;
    ZCStatValue s{};
    while (zc2_fetch_stat_value(result, &s) == 1) out.push_back(s);
    std::reverse(out.begin(), out.end());
    std::stable_sort(out.begin(), out.end(), [](const ZCStatValue& a, const ZCStatValue& b) { return a.time < b.time; });
    return out;
}

}  // namespace

bool history_query(const Args& args, double now, HistoryQuery& q, std::string& error) {
    for (const std::string& n : args.positional) q.names.push_back(upper(n));
    // The range defaults to the last hour up to now.
    if (!parse_time(args.value("--from", "-1h"), now, q.from, error)) return false;
    if (!parse_time(args.value("--to", "now"), now, q.to, error)) return false;
    // Written as a negation so that a NaN time is also rejected.
    if (!(q.to > q.from)) {
        error = "--to must lie after --from (" + format_local(q.from) + " .. " + format_local(q.to) + ")";
        return false;
    }
    if (args.has("--mode") && !parse_mode(args.value("--mode"), q)) {
        error = "bad mode " + args.value("--mode") + " (raw, span, plot, arch, flow, max, min, avg, mean, stdev, sum, stat)";
        return false;
    }
    // The interval is read last because its default depends on from, to and mode.
    return parse_interval(args, q, error);
}

namespace {

int read_one_database(ZCClient* client, const HistoryQuery& q, std::vector<PointHistory>& out) {
    size_t n = q.names.size();
    Group group = make_group(q.names);
    if (!group) return ZC_ERR_NO_MEMORY;
    std::vector<int> modes(n, q.mode), errors(n, 0);
    std::vector<ZCResult*> raw(n, nullptr);
    // Every point of the group is read with the same mode.
    int rc = zc2_get_history_byname(client, group.get(), modes.data(), q.from, q.to, q.interval, raw.data(),
                                    errors.data());
    std::vector<Result> results;
    // Each result is wrapped at once, so it is freed even when the early return below is taken.
    for (ZCResult* r : raw) results.emplace_back(r);  // freed whatever happens next
    if (rc != 0) return rc;
    out.assign(n, PointHistory{});
    for (size_t i = 0; i < n; ++i) {
        out[i].name = q.names[i];
        out[i].error = errors[i];
        out[i].series.name = q.names[i];
        out[i].series.mode = q.mode_name;
        // A point that was refused or has no result keeps its name, mode and error but has no
        // records.
        if (errors[i] != 0 || !results[i]) continue;
        if (q.mode == kModeStat) out[i].stats = fetch_stats(results[i].get());
        else out[i].series.samples = fetch_samples(results[i].get());
    }
    return 0;
}

}  // namespace

// Output slots are preset so that every name has an entry, whatever each group returns.
void read_history(ZCClient* client, const HistoryQuery& q, std::vector<PointHistory>& out) {
    out.assign(q.names.size(), PointHistory{});
    for (const std::vector<size_t>& positions : by_database(q.names)) {
        HistoryQuery part = q;
        part.names = pick(q.names, positions);
        std::vector<PointHistory> got;
        int rc = read_one_database(client, part, got);
        if (rc != 0) {
            // The names are already upper-cased, so the database prefix needs no further case
            // change.
            report_failure(("reading the history of " + part.names[0].substr(0, part.names[0].find('.'))).c_str(), rc);
            got.assign(positions.size(), PointHistory{});
            for (size_t k = 0; k < positions.size(); ++k) {
                got[k].name = got[k].series.name = part.names[k];
                got[k].series.mode = q.mode_name;
                got[k].error = rc;
            }
        }
        // Each group's entries go back to their argument positions.
        for (size_t k = 0; k < positions.size(); ++k) out[positions[k]] = std::move(got[k]);
    }
}

}  // namespace zccli
