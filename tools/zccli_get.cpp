// zccli get NAME... [--csv]: current values with time, status and quality.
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

// Holds parallel arrays indexed by argument position, all zeroed, so they can be filled one
// database at a time.
struct Values {
    std::vector<double> times, values;
    std::vector<short> status;
    std::vector<int> errors;
    explicit Values(size_t n) : times(n, 0), values(n, 0), status(n, 0), errors(n, 0) {}
};

// An error row keeps the column count of its format (7 for CSV, 6 for the table), with blanks or
// "-" in place of time and value, and still shows the status.
Row value_row(const std::string& name, const Values& v, size_t i, const PointInfo& info, bool csv) {
    // The cast through unsigned short turns the 0x8000 failure mark into a positive 0x8000 rather
    // than a negative int.
    int status = static_cast<unsigned short>(v.status[i]);
    if (v.errors[i] != 0) {
        std::string code = "error " + std::to_string(v.errors[i]);
        return csv ? Row{name, "", "", "", format_status(status), code, explain(v.errors[i])}
                   : Row{name, "-", "-", format_status(status), code, explain(v.errors[i])};
    }
    std::string time = format_local(v.times[i], csv);
    if (csv)
        return {name, time, format_value(v.times[i]), format_value(v.values[i]), format_status(status),
                quality_text(status), status_flags(status)};
    return {name, time, value_text(v.values[i], info), format_status(status), quality_text(status),
            status_flags(status)};
}

// One request per database; a request that fails marks its names with
// its code.
void read_values(ZCClient* client, const std::vector<std::string>& names, Values& v) {
    // Each group holds the argument positions of one database. Its results are scattered back to
    // those positions, so output keeps the argument order.
    for (const std::vector<size_t>& positions : by_database(names)) {
        size_t n = positions.size();
        Values part(n);
        Group group = make_group(pick(names, positions));
        int rc = group ? zc2_get_value_byname(client, group.get(), part.times.data(), part.status.data(),
                                              part.values.data(), part.errors.data())
                       : ZC_ERR_NO_MEMORY;
        if (rc != 0) {
            // The database name is the text before the first dot of the group's first name,
            // upper-cased.
            std::string db = upper(names[positions[0]].substr(0, names[positions[0]].find('.')));
            report_failure(("reading current values of " + db).c_str(), rc);
        }
        for (size_t k = 0; k < n; ++k) {
            size_t i = positions[k];
            v.times[i] = part.times[k];
            v.values[i] = part.values[k];
            // When the whole request fails, every point in it gets status 0x8000 and the request's
            // code; its time and value stay at the zeros of `part`.
            v.status[i] = rc != 0 ? static_cast<short>(0x8000) : part.status[k];
            v.errors[i] = rc != 0 ? rc : part.errors[k];
        }
    }
}

}  // namespace

int get(ZCClient* client, const Options& options, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    if (!parse_args(in, {}, {"--csv"}, args, error) || args.positional.empty()) {
        std::fprintf(stderr, "zccli: %s\nusage: zccli get NAME... [--csv]\n",
                     error.empty() ? "get needs at least one point name" : error.c_str());
        return kExitUsage;
    }
    const std::vector<std::string>& names = args.positional;
    Values v(names.size());
    read_values(client, names, v);
    bool csv = args.switches.count("--csv") > 0;
    // CSV output never uses point info, so it skips those lookups and uses defaults.
    std::vector<PointInfo> info = csv ? std::vector<PointInfo>(names.size()) : point_info(client, options, names);
    std::vector<Row> rows;
    int failed = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        rows.push_back(value_row(upper(names[i]), v, i, info[i], csv));
        failed += v.errors[i] != 0;
    }
    if (csv) print_csv({"name", "time", "seconds", "value", "status", "quality", "flags"}, rows);
    else print_table({"NAME", "TIME", "VALUE", "STATUS", "QUALITY", "FLAGS"}, rows);
    // The exit is kExitFailed if any single point has an error.
    return failed ? kExitFailed : kExitOk;
}

}  // namespace zccli
