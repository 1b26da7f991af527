// Snapshots: the value of each point at one instant, taken from a raw read
// of the two seconds from that instant. Only a record exactly at the
// instant counts; a point without one reads as status 0x8000, value 0.
#include <memory>
#include <vector>

#include "commands/zc_history_read.h"
#include "commands/zc_result.h"
#include "schema/zc_group.h"
#include "zcapi4.h"

namespace {

constexpr short kNoValue = static_cast<short>(0x8000);
constexpr double kWindow = 2;  // seconds read after the instant

// The last record fetched whose time is exactly `time` wins.
void take_exact(ZCResult& r, double time, short& status, double& value) {
    for (int32_t k = 0; k < r.total; ++k) {
        double t = 0, v = 0;
        short s = 0;
        if (zc2_fetch_timed_value(&r, &t, &s, &v) != 1) return;
        if (t == time) status = s, value = v;
    }
}

int snapshot(ZCClient* client, int count, const int* ids, const ZCGroup* group, double time,
             short* statuses, double* values, int* errors) {
    if (count <= 0) return 0;
    if (client == nullptr || statuses == nullptr || values == nullptr || errors == nullptr)
        return ZC_ERR_INVALID;
    for (int i = 0; i < count; ++i) statuses[i] = kNoValue, values[i] = 0, errors[i] = 0;
    const size_t n = static_cast<size_t>(count);
    std::vector<int> modes(n, 0);
    std::vector<double> begins(n, time), ends(n, time + kWindow), intervals(n, 1);
    std::vector<ZCResult*> results(n, nullptr);
    ZCHistoryQuery q;
    q.count = count;
    q.ids = ids;
    q.names = group ? &group->names : nullptr;
    q.modes = modes.data();
    q.begins = begins.data();
    q.ends = ends.data();
    q.intervals = intervals.data();
    const int rc = zc_history_read(*client, q, results.data(), errors);
    if (rc != 0) return rc;
    for (size_t i = 0; i < n; ++i) {
        std::unique_ptr<ZCResult> r(results[i]);
        if (errors[i] == 0 && r) take_exact(*r, time, statuses[i], values[i]);
    }
    return 0;
}

}  // namespace

extern "C" {

ZC_API int zc2_get_snap_byid(ZCClient* client, int count, const int* ids, double time,
                             short* statuses, double* values, int* errors) {
    if (count > 0 && ids == nullptr) return ZC_ERR_INVALID;
    try {
        return snapshot(client, count, ids, nullptr, time, statuses, values, errors);
    } catch (...) {  // std::bad_alloc from the per-point arrays
        return ZC_ERR_NO_MEMORY;
    }
}

ZC_API int zc2_get_snap_byname(ZCClient* client, ZCGroup* group, double time, short* statuses,
                               double* values, int* errors) {
    try {
        return snapshot(client, group ? group->size() : 0, nullptr, group, time, statuses, values,
                        errors);
    } catch (...) {
        return ZC_ERR_NO_MEMORY;
    }
}

}  // extern "C"
