// zccli alarms [NAME...] [--history] [--from T] [--to T] [--csv]: current
// alarms, or with --history the alarms between two times, of points
// (DB.NODE.POINT) and of every point below nodes or databases (DB.NODE,
// DB). Without names: below every node of every database. With --where
// COND the server picks the alarms by a condition text instead
// (zccli_alarms_where.cpp).
#include <algorithm>
#include <cstdio>

#include "zccli.h"
#include "zccli_args.h"
#include "zccli_format.h"
#include "zccli_session.h"
#include "zccli_status.h"
#include "zccli_table.h"
#include "zccli_time.h"

namespace zccli {

namespace {

// Filled by parse(): `from` and `to` are only set with --history. The upper-cased names are split
// by is_point into points, which are read directly, and nodes, which have the alarms below them
// read.
struct Request {
    bool history = false;
    double from = 0, to = 0;
    std::vector<std::string> points, nodes;
};

int usage(const std::string& why) {
    std::fprintf(stderr, "zccli: %s\nusage: zccli alarms [NAME... | --where COND] [--history [--from T] [--to T]] [--csv]\n",
                 why.c_str());
    return kExitUsage;
}

// Two or more dots make a point: "A.B.C" has 2. "A.B" and "A" have fewer, so they are read as
// nodes or databases.
bool is_point(const std::string& name) { return std::count(name.begin(), name.end(), '.') >= 2; }

// Takes each object's "PN" field with `prefix` in front. A null object, or one whose name fails to
// read, is skipped. The whole list is freed here, so callers must not touch `objects` afterwards.
std::vector<std::string> names_of_list(int count, ZCObject** objects, const std::string& prefix) {
    std::vector<std::string> out;
    char name[512];
    for (int i = 0; i < count; ++i)
        if (objects[i] && zc2_object_get_string(objects[i], "PN", name, sizeof name) == 0)
            out.push_back(prefix + name);
    zc2_free_list(count, objects);
    return out;
}

// Every node of every database: where the points hang.
int all_nodes(ZCClient* client, std::vector<std::string>& nodes) {
    int count = 0;
    ZCObject** databases = nullptr;
    if (int rc = zc2_get_database(client, &count, &databases); rc != 0) return rc;
    for (const std::string& db : names_of_list(count, databases, "")) {
        int n = 0;
        ZCObject** children = nullptr;
        // The first failing call returns at once, leaving the nodes of earlier databases already
        // in `nodes`.
        if (int rc = zc2_get_child(client, db.c_str(), &n, &children); rc != 0) return rc;
        for (const std::string& node : names_of_list(n, children, db + ".")) nodes.push_back(node);
    }
    return 0;
}

// Appends values until the fetch stops returning 1. `v` is reused, but push_back stores a copy
// each time.
void collect(ZCResult* raw, std::vector<ZCAlarmValue>& out) {
    Result result(raw);
    ZCAlarmValue v{};
    while (zc2_alarm_fetch_value(result.get(), &v) == 1) out.push_back(v);
}

// One request per database.
int read_points(ZCClient* client, const Request& r, std::vector<ZCAlarmValue>& out) {
    // Points are grouped by database, with one request per group. An error stops the loop and
    // leaves the alarms of earlier groups in `out`.
    for (const std::vector<size_t>& positions : by_database(r.points)) {
        Group group = make_group(pick(r.points, positions));
        if (!group) return ZC_ERR_NO_MEMORY;
        ZCResult* result = nullptr;
        int rc = r.history ? zc2_get_hist_alarm_byname(client, group.get(), r.from, r.to, &result)
                           : zc2_get_real_alarm_byname(client, group.get(), &result);
        if (rc != 0) return rc;
        collect(result, out);
    }
    return 0;
}

int read_nodes(ZCClient* client, const Request& r, std::vector<ZCAlarmValue>& out) {
    for (const std::string& node : r.nodes) {
        ZCResult* result = nullptr;
        int rc = r.history ? zc2_get_hist_child_alarm_byname(client, node.c_str(), r.from, r.to, &result)
                           : zc2_get_real_child_alarm_byname(client, node.c_str(), &result);
        if (rc != 0) return rc;
        collect(result, out);
    }
    return 0;
}

Row alarm_row(const ZCAlarmValue& a, const std::map<int, NamedPoint>& names, bool csv) {
    // Going through unsigned short keeps the status in 0..65535 before it is formatted.
    int status = static_cast<unsigned short>(a.DS);
    auto it = names.find(a.ID);
    // An id missing from `names` shows as "#ID" (for example "#17"). Its type is then -1, so
    // alarm_text gets 0x20 with nothing added.
    std::string name = it != names.end() ? it->second.name : "#" + std::to_string(a.ID);
    int type = it != names.end() ? it->second.type : -1;
    std::string what = alarm_text(status, type < 0 ? 0x20 : 0x20 + type);
    std::string state = alarm_state_text(alarm_state(status));
    // The CSV row has nine raw fields in the order of the CSV header in alarms(). The table row
    // below has eight formatted fields in the order of the table header.
    if (csv)
        return {name, std::to_string(a.ID), format_value(a.TM), format_value(a.TF), format_value(a.TA),
                format_status(status), format_value(a.AV), what, state};
    // What "TF" and "TA" stand for is the server's business: shown as they
    // come, "-" when not set.
    auto optional_time = [](double t) { return t != 0 ? format_local(t) : std::string("-"); };
    return {format_local(a.TM), name, format_short(a.AV), what, state, format_status(status), optional_time(a.TF),
            optional_time(a.TA)};
}

// Returns a usage exit code to stop, or -1 to go on; the caller treats any code >= 0 as final.
int parse(ZCClient* client, const std::vector<std::string>& in, Request& r, Args& args) {
    std::string error;
    if (!parse_args(in, {"--from", "--to", "--where"}, {"--history", "--csv"}, args, error)) return usage(error);
    r.history = args.switches.count("--history") > 0;
    if (!r.history && (args.has("--from") || args.has("--to"))) return usage("--from and --to need --history");
    if (r.history) {
        // Times are read against the server's clock, and only when --history is given. By default
        // the range runs from one day back ("-1d") to "now".
        double now = server_now(client);
        if (!parse_time(args.value("--from", "-1d"), now, r.from, error) ||
            !parse_time(args.value("--to", "now"), now, r.to, error))
            return usage(error);
    }
    // Names are upper-cased before they are sorted into points and nodes.
    for (const std::string& n : args.positional) (is_point(n) ? r.points : r.nodes).push_back(upper(n));
    return -1;
}

}  // namespace

int alarms(ZCClient* client, const Options& options, const std::vector<std::string>& in) {
    Request r;
    Args args;
    if (int code = parse(client, in, r, args); code >= 0) return code;
    if (args.has("--where")) {
        // --where and names exclude each other. The --where path hands its own range and CSV flag
        // over and returns its result directly.
        if (!args.positional.empty()) return usage("--where picks the alarms itself: give no NAME");
        return alarms_where(client, args.value("--where"), r.history, r.from, r.to, args.switches.count("--csv") > 0);
    }
    int rc = 0;
    // Without names every node of every database is read; r.points stays empty, so read_points
    // sends nothing.
    if (args.positional.empty()) rc = all_nodes(client, r.nodes);
    std::vector<ZCAlarmValue> found;
    if (rc == 0) rc = read_points(client, r, found);
    if (rc == 0) rc = read_nodes(client, r, found);
    if (rc != 0) {
        report_failure("reading alarms", rc);
        // The extra hint is given only when nothing was named, since the failure then came from
        // listing the tree.
        if (rc == ZC_ERR_NOT_AVAILABLE && args.positional.empty())
            std::fprintf(stderr, "zccli: without an object tree (a gateway) name the points or nodes\n");
        return kExitFailed;
    }
    std::vector<int> ids;
    for (const ZCAlarmValue& a : found) ids.push_back(a.ID);
    // All ids are resolved in one lookup after reading, rather than one lookup per alarm.
    std::map<int, NamedPoint> names = names_of(client, options, ids);
    bool csv = args.switches.count("--csv") > 0;
    std::vector<Row> rows;
    for (const ZCAlarmValue& a : found) rows.push_back(alarm_row(a, names, csv));
    if (csv) {
        print_csv({"name", "id", "tm", "tf", "ta", "status", "value", "alarm", "state"}, rows);
    } else if (rows.empty()) {
        std::printf("no %s alarms\n", r.history ? "recorded" : "current");
    } else {
        print_table({"TIME", "NAME", "VALUE", "ALARM", "STATE", "STATUS", "TF", "TA"}, rows);
    }
    return kExitOk;
}

}  // namespace zccli
