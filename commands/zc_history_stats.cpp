// Whole-range statistics: a `stat` read whose interval is the range itself,
// so each point gets one statistics record.
#include <memory>
#include <vector>

#include "commands/zc_history_read.h"
#include "commands/zc_history_record.h"
#include "commands/zc_result.h"
#include "zcapi4.h"

namespace {

int statistics(ZCClient* client, int count, const int* ids, double begin, double end,
               ZCStatValue* stats, int* errors) {
    // begin > end is refused before the argument checks; begin == end goes on with a zero
    // interval.
    if (begin > end) return ZC_ERR_NO_OBJECT;
    if (count <= 0) return 0;
    if (client == nullptr || ids == nullptr || stats == nullptr || errors == nullptr)
        return ZC_ERR_INVALID;
    const size_t n = static_cast<size_t>(count);
    // Every point shares the same mode, range and interval; only the ids differ.
    std::vector<int> modes(n, ZC_MODE_STAT);
    std::vector<double> begins(n, begin), ends(n, end), intervals(n, end - begin);
    std::vector<ZCResult*> results(n, nullptr);
    ZCHistoryQuery q;
    q.count = count;
    q.ids = ids;
    q.modes = modes.data();
    q.begins = begins.data();
    q.ends = ends.data();
    q.intervals = intervals.data();
    // rc is not checked here: every result is still freed and every stats entry reset before rc is
    // returned.
    const int rc = zc_history_read(*client, q, results.data(), errors);
    for (size_t i = 0; i < n; ++i) {
        std::unique_ptr<ZCResult> r(results[i]);
        // Entries of points without records stay zeroed.
        stats[i] = ZCStatValue{};
        // Only the first record fetched is kept, and errors[i] is not consulted: any result with
        // records is read.
        if (r && r->total > 0) zc2_fetch_stat_value(r.get(), &stats[i]);
    }
    return rc;
}

}  // namespace

extern "C" ZC_API int zc2_get_stats_byid(ZCClient* client, int count, const int* ids,
                                         double begin, double end, ZCStatValue* stats,
                                         int* errors) {
    try {
        return statistics(client, count, ids, begin, end, stats, errors);
    } catch (...) {  // std::bad_alloc from the per-point arrays
        return ZC_ERR_NO_MEMORY;
    }
}
