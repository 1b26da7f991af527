// The history read exports: one range for all points, or one per point; by
// id or by the names of a group.
#include <new>
#include <vector>

#include "commands/zc_history_read.h"
#include "schema/zc_group.h"
#include "zcapi4.h"

namespace {

// Checks the client and the output arrays only; ids are checked by the exports, and a null group
// simply yields a count of 0.
bool outputs_usable(ZCClient* client, const int* modes, ZCResult** results, int* errors) {
    return client != nullptr && modes != nullptr && results != nullptr && errors != nullptr;
}

// The single-range calls give every point the same begin, end and interval.
int one_range(ZCClient* client, int count, const int* ids, const ZCGroup* group,
              const int* modes, double begin, double end, double interval, ZCResult** results,
              int* errors) {
    // Counts of zero or less return 0 before the pointers are checked.
    if (count <= 0) return 0;
    if (!outputs_usable(client, modes, results, errors)) return ZC_ERR_INVALID;
    const size_t n = static_cast<size_t>(count);
    // Each array repeats the one value count times: count 3 with begin b gives begins {b, b, b}.
    // The ends are a copy, so the alignment done by zc_history_read never reaches the caller's
    // end.
    std::vector<double> begins(n, begin), ends(n, end), intervals(n, interval);
    ZCHistoryQuery q;
    q.count = count;
    q.ids = ids;
    // By name the group's own name vector is referenced, not copied; ids is then null.
    q.names = group ? &group->names : nullptr;
    q.modes = modes;
    q.begins = begins.data();
    q.ends = ends.data();
    q.intervals = intervals.data();
    return zc_history_read(*client, q, results, errors);
}

// The caller's ends array is passed on as is, so each end comes back aligned in place.
int per_point(ZCClient* client, int count, const int* ids, const ZCGroup* group,
              const int* modes, const double* begins, double* ends, const double* intervals,
              ZCResult** results, int* errors) {
    if (count <= 0) return 0;
    if (!outputs_usable(client, modes, results, errors) || !begins || !ends || !intervals)
        return ZC_ERR_INVALID;
    ZCHistoryQuery q;
    q.count = count;
    q.ids = ids;
    q.names = group ? &group->names : nullptr;
    q.modes = modes;
    q.begins = begins;
    q.ends = ends;
    q.intervals = intervals;
    return zc_history_read(*client, q, results, errors);
}

// Any exception becomes -96, not only std::bad_alloc.
template <class F>
int guarded(F&& call) {
    try {
        return call();
    } catch (...) {  // std::bad_alloc from the per-point arrays or routing
        return ZC_ERR_NO_MEMORY;
    }
}

}  // namespace

extern "C" {

// ids is only required when there is at least one point.
ZC_API int zc2_get_history_ex(ZCClient* client, int count, const int* ids, const int* modes,
                              double begin, double end, double interval, ZCResult** results,
                              int* errors) {
    if (count > 0 && ids == nullptr) return ZC_ERR_INVALID;
    return guarded([&] {
        return one_range(client, count, ids, nullptr, modes, begin, end, interval, results,
                         errors);
    });
}

// The integer interval is converted to double on the call.
ZC_API int zc2_get_history_byid(ZCClient* client, int count, const int* ids, const int* modes,
                                double begin, double end, int interval, ZCResult** results,
                                int* errors) {
    return zc2_get_history_ex(client, count, ids, modes, begin, end, interval, results, errors);
}

// The same code as zc2_get_history_ex under a second exported name; the alias needs that function
// defined in this translation unit.
ZC_API int zc2_get_archives_byid(ZCClient* client, int count, const int* ids, const int* modes,
                                 double begin, double end, double interval, ZCResult** results,
                                 int* errors) __attribute__((alias("zc2_get_history_ex")));

// One range per point by id; the ends are aligned in the caller's array.
ZC_API int zc2_get_archive_byid(ZCClient* client, int count, const int* ids, const int* modes,
                                const double* begins, double* ends, const double* intervals,
                                ZCResult** results, int* errors) {
    if (count > 0 && ids == nullptr) return ZC_ERR_INVALID;
    return guarded([&] {
        return per_point(client, count, ids, nullptr, modes, begins, ends, intervals, results,
                         errors);
    });
}

ZC_API int zc2_get_history_byname(ZCClient* client, ZCGroup* group, const int* modes,
                                  double begin, double end, int interval, ZCResult** results,
                                  int* errors) {
    // A null group gives a count of 0, so the call returns 0 without checking the client or the
    // outputs.
    const int count = group ? group->size() : 0;
    return guarded([&] {
        return one_range(client, count, nullptr, group, modes, begin, end, interval, results,
                         errors);
    });
}

ZC_API int zc2_get_archive_byname(ZCClient* client, ZCGroup* group, const int* modes,
                                  const double* begins, double* ends, const double* intervals,
                                  ZCResult** results, int* errors) {
    // As above: with no group nothing is checked and 0 is returned.
    const int count = group ? group->size() : 0;
    return guarded([&] {
        return per_point(client, count, nullptr, group, modes, begins, ends, intervals, results,
                         errors);
    });
}

}  // extern "C"
