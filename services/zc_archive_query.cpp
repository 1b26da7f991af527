// Archives, snapshots and current values by arrays of point names: the
// history and value reads by name, run once per server that holds some of
// the names; archives come back as self-contained arrays of timed values.
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "commands/zc_write_command.h"
#include "services/zc_name_batches.h"

namespace {

// The mode every name of a batch is given in zc2_get_archive_byname: zc2_get_archive passes
// kModeSpan and zc2_get_archive_plot passes kModePlot.
constexpr int kModeSpan = 1;
constexpr int kModePlot = 2;

// Frees each result of a batch when the scope ends, on early return or exception too, and nulls
// its slot. In read_batch it is declared after `results`, so it runs while that vector still
// exists and after archive_of has copied the rows out.
struct ResultsFree {
    std::vector<ZCResult*>& results;
    ~ResultsFree() {
        for (ZCResult*& r : results) {
            zc2_free_result(r);
            r = nullptr;
        }
    }
};

// The records of one result, or an empty archive when a fetch fails (with
// the message the caller sees on standard output).
ZCArchive* archive_of(ZCResult* result) {
    // The archive is made first, so a result with no rows, or one whose fetch fails, still yields
    // a non-null empty archive at its place.
    auto archive = std::make_unique<ZCArchive>();
    const int n = zc2_num_rows(result);
    if (n <= 0) return archive.release();
    // The rows go into a separate buffer. On a failed fetch the unique_ptr frees it, so the
    // archive keeps none of the rows read before the failure.
    auto records = std::make_unique<ZCTimedValue[]>(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ZCTimedValue& r = records[i];
        if (zc2_fetch_timed_value(result, &r.time, &r.status, &r.value) != 1) {
            std::printf("zc2_fetch_timed_value error\n");
            std::fflush(stdout);
            return archive.release();
        }
    }
    // Count and records are set only once all n rows have been fetched.
    archive->count = n;
    archive->records = records.release();
    return archive.release();
}

// The caller's parallel arrays, indexed 0..count-1. `ends` is not const because each batch writes
// the ends the history read returns back into it.
struct ArchiveCall {
    int count;
    const char* const* names;
    const double* begins;
    double* ends;
    const int* intervals;
    ZCArchive** archives;
    int* errors;
};

// One server's batch: the history read and its archives at their places.
int read_batch(ZCClient& client, const ArchiveCall& c, int mode, const std::vector<int>& at) {
    // Position k of every gathered vector belongs to c.names[at[k]]. For example, at = {0, 3}
    // gives begins {begins[0], begins[3]}. Intervals are widened from int to double.
    ZCGroupPtr group = zc_group_of(c.names, at);
    if (!group) return ZC_ERR_NO_MEMORY;
    const std::vector<int> modes(at.size(), mode);
    const std::vector<double> begins = zc_gather(c.begins, at);
    std::vector<double> ends = zc_gather(c.ends, at);
    std::vector<double> intervals;
    for (int i : at) intervals.push_back(static_cast<double>(c.intervals[i]));
    std::vector<ZCResult*> results(at.size(), nullptr);
    std::vector<int> errors(at.size(), 0);
    ResultsFree release{results};
    const int rc = zc2_get_archive_byname(&client, group.get(), modes.data(), begins.data(), ends.data(),
                                          intervals.data(), results.data(), errors.data());
    // Ends and errors go back even when the call fails, so the caller sees the per-name errors of
    // the failing batch. Archives are placed only when rc is 0.
    zc_scatter(ends, at, c.ends);
    zc_scatter(errors, at, c.errors);
    if (rc != 0) return rc;
    for (size_t k = 0; k < at.size(); ++k) c.archives[at[k]] = archive_of(results[k]);
    return 0;
}

// Stops at the first failing batch. Archives of earlier batches stay in place until get_archive
// frees them.
int read_archives(ZCClient& client, const ArchiveCall& c, int mode) {
    for (const std::vector<int>& at : zc_batches_by_server(client, c.count, c.names))
        if (int rc = read_batch(client, c, mode, at); rc != 0) return rc;
    return 0;
}

int get_archive(ZCClient* client, const ArchiveCall& c, int mode) {
    // With count 0 the output arrays may be null; the second check applies only when there are
    // names.
    if (client == nullptr || c.count < 0 || !zc_names_given(c.count, c.names)) return ZC_ERR_INVALID;
    if (c.count > 0 && (c.begins == nullptr || c.ends == nullptr || c.intervals == nullptr ||
                        c.archives == nullptr || c.errors == nullptr))
        return ZC_ERR_INVALID;
    // Every slot is null and every error is 0 before any read. The failure path relies on this,
    // since zc2_free_archive skips null slots.
    for (int i = 0; i < c.count; ++i) {
        c.archives[i] = nullptr;
        c.errors[i] = 0;
    }
    if (c.count == 0) return 0;
    const int rc = zc_guarded([&] { return read_archives(*client, c, mode); });
    // zc2_free_archive also nulls each slot, so on failure the caller gets an array of nulls.
    if (rc != 0) zc2_free_archive(c.count, c.archives);  // all or nothing
    return rc;
}

// The current values or snapshot of one batch, copied to their places.
struct ValueOuts {
    double* times;  // null for snapshots
    short* statuses;
    double* values;
    int* errors;
};

// Stops at the first failing batch. Outputs of earlier batches stay written, while the failing
// batch's are not copied out.
int read_values(ZCClient& client, int count, const char* const* names, const double* snap_time,
                const ValueOuts& out) {
    for (const std::vector<int>& at : zc_batches_by_server(client, count, names)) {
        ZCGroupPtr group = zc_group_of(names, at);
        if (!group) return ZC_ERR_NO_MEMORY;
        std::vector<double> times(at.size()), values(at.size());
        std::vector<short> statuses(at.size());
        std::vector<int> errors(at.size());
        // A non-null snap_time selects the snapshot read at that time; otherwise the current
        // values are read and their times are filled too.
        const int rc = snap_time
            ? zc2_get_snap_byname(&client, group.get(), *snap_time, statuses.data(), values.data(), errors.data())
            : zc2_get_value_byname(&client, group.get(), times.data(), statuses.data(), values.data(),
                                   errors.data());
        if (rc != 0) return rc;
        zc_scatter(times, at, out.times);
        zc_scatter(statuses, at, out.statuses);
        zc_scatter(values, at, out.values);
        zc_scatter(errors, at, out.errors);
    }
    return 0;
}

int get_values(ZCClient* client, int count, const char* const* names, const double* snap_time,
               const ValueOuts& out) {
    if (client == nullptr || count < 0 || !zc_names_given(count, names)) return ZC_ERR_INVALID;
    // An empty call returns before the output checks, so null outputs are accepted then. `times`
    // is required only for current values.
    if (count == 0) return 0;
    if ((snap_time == nullptr && out.times == nullptr) || out.statuses == nullptr ||
        out.values == nullptr || out.errors == nullptr)
        return ZC_ERR_INVALID;
    return zc_guarded([&] { return read_values(*client, count, names, snap_time, out); });
}

}  // namespace

extern "C" {

ZC_API int zc2_get_archive(ZCClient* client, int count, const char* const* names,
                           const double* begins, double* ends, const int* intervals,
                           ZCArchive** archives, int* errors) {
    return get_archive(client, {count, names, begins, ends, intervals, archives, errors}, kModeSpan);
}

ZC_API int zc2_get_archive_plot(ZCClient* client, int count, const char* const* names,
                                const double* begins, double* ends, const int* intervals,
                                ZCArchive** archives, int* errors) {
    return get_archive(client, {count, names, begins, ends, intervals, archives, errors}, kModePlot);
}

// A null array is ignored. Each archive's record array is freed before the archive, and the slot
// is nulled, so freeing the same array again does nothing.
ZC_API void zc2_free_archive(int count, ZCArchive** archives) {
    if (archives == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (archives[i] == nullptr) continue;
        delete[] archives[i]->records;
        delete archives[i];
        archives[i] = nullptr;
    }
}

ZC_API int zc2_get_snapshot(ZCClient* client, int count, const char* const* names, double time,
                            short* statuses, double* values, int* errors) {
    // `time` is passed by address; the non-null pointer is what selects the snapshot path.
    return get_values(client, count, names, &time, {nullptr, statuses, values, errors});
}

ZC_API int zc2_get_value(ZCClient* client, int count, const char* const* names, double* times,
                         short* statuses, double* values, int* errors) {
    // A null snap_time selects current values, which makes `times` a required output.
    return get_values(client, count, names, nullptr, {times, statuses, values, errors});
}

}  // extern "C"
