// zccli archive NAME... [--from T] [--to T] [--interval S] [--plot] [--csv]:
// each point's records over a range at a fixed interval (span), or the
// records that draw it (--plot), read by name on the server holding each.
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

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "zccli: %s\nusage: zccli archive NAME... [--from T] [--to T] [--interval S] [--plot] [--csv]\n",
                 why.c_str());
    return kExitUsage;
}

}  // namespace

// The points are read in one call through parallel arrays indexed by position. The overall code
// aborts everything; the per-point codes in `errors` only drop their own point.
int archive(ZCClient* client, const Options&, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    if (!parse_args(in, {"--from", "--to", "--interval"}, {"--plot", "--csv"}, args, error)) return usage(error);
    if (args.positional.empty()) return usage("archive takes at least one NAME");
    int interval = 60;
    // The default is 60. Any value from 1 to 86400*366 (31,622,400) is accepted, and the default
    // stays when the option is absent.
    if (!int_option(args, "--interval", 1, 86400 * 366, interval, error)) return usage(error);
    const double now = server_now(client);
    double from = 0, to = 0;
    // Both ends are parsed against the server's clock; the default is the last hour ("-1h" to
    // "now").
    if (!parse_time(args.value("--from", "-1h"), now, from, error) || !parse_time(args.value("--to", "now"), now, to, error))
        return usage(error);
    const size_t n = args.positional.size();
    std::vector<std::string> names;
    std::vector<const char*> texts;
    for (const std::string& name : args.positional) names.push_back(upper(name));
    // `texts` holds pointers into `names`, so `names` is filled first and must not grow or go away
    // until the call below returns.
    for (const std::string& name : names) texts.push_back(name.c_str());
    // Every point shares the same range and interval.
    std::vector<double> begins(n, from), ends(n, to);
    std::vector<int> intervals(n, interval), errors(n, 0);
    std::vector<ZCArchive*> archives(n, nullptr);
    const bool plot = args.switches.count("--plot") > 0;
    // --plot only swaps the function; both take the same arguments and fill `archives` and
    // `errors` slot by slot.
    const int rc = (plot ? zc2_get_archive_plot : zc2_get_archive)(client, static_cast<int>(n), texts.data(),
                                                                 begins.data(), ends.data(), intervals.data(),
                                                                 archives.data(), errors.data());
    if (rc != 0) {
        report_failure("reading archives", rc);
        return kExitFailed;
    }
    const bool csv = args.switches.count("--csv") > 0;
    std::vector<Row> rows;
    int failed = 0;
    for (size_t i = 0; i < n; ++i) {
        // A failed point is reported and skipped. The other points are still printed, and the exit
        // code becomes failed.
        if (errors[i] != 0) {
            report_failure(("reading " + names[i]).c_str(), errors[i]);
            ++failed;
            continue;
        }
        for (int64_t k = 0; k < archives[i]->count; ++k) {
            const ZCTimedValue& r = archives[i]->records[k];
            const int status = static_cast<unsigned short>(r.status);
            rows.push_back({names[i], csv ? format_value(r.time) : format_local(r.time),
                            csv ? format_value(r.value) : format_short(r.value), format_status(status)});
        }
    }
    // Freed only after the rows are built, since rows copy formatted text out of the records.
    zc2_free_archive(static_cast<int>(n), archives.data());
    if (csv)
        print_csv({"name", "time", "value", "status"}, rows);
    else
        print_table({"NAME", "TIME", "VALUE", "STATUS"}, rows);
    return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace zccli
