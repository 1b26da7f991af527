// The history read that `history` and `trend` share: their range and mode
// options, and the records of each point in time order.
#pragma once

#include <string>
#include <vector>

#include "zcapi4.h"
#include "zccli_args.h"
#include "zccli_series.h"

namespace zccli {

constexpr int kModeStat = 15;

struct HistoryQuery {
    std::vector<std::string> names;  // upper-cased
    int mode = 0;
    std::string mode_name = "raw";
    double from = 0, to = 0;
    int interval = 1;  // seconds
};

// The options every history subcommand takes.
extern const char* const kHistoryOptions[4];  // --from --to --mode --interval

// Fills the query from --from (default -1h), --to (default now), --mode
// (a name or number; default raw) and --interval (default: a round step
// giving about 60 records; the whole range for stat). False with a reason.
bool history_query(const Args& args, double now, HistoryQuery& q, std::string& error);

struct PointHistory {
    std::string name;
    int error = 0;                   // the server's refusal, or 0
    Series series;                   // value and double modes
    std::vector<ZCStatValue> stats;  // stat mode
};

// One request per database of the query's points; one entry per name in
// `out`, records in time order. A request that fails is reported on stderr
// and gives its code to each of its points.
void read_history(ZCClient* client, const HistoryQuery& q, std::vector<PointHistory>& out);

}  // namespace zccli
