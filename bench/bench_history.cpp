// History reads, each measured against a reference in the same run:
//   Fetch      zc2_fetch_timed_value_ex over 1,000,000 records of a result
//              vs  a plain loop decoding the same big-endian bytes
//   FetchOne   zc2_fetch_timed_value, record by record, vs the same loop
//   PeakMemory one 1,000,000-record read (zc2_get_history_byid against the
//              in-process simulator): the most bytes the reading thread held
//              at once vs the reply's record bytes on the wire
// The records come from a real read of an R8 point (18-byte records with
// 8-byte times, in the simulator's chunks of 1000). After the table, the
// CPU-time ratios (below 1 means faster than the reference) and the memory
// ratio are printed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/zc_result.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_history.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

// --- allocation accounting of the benchmark thread ---
// Every block carries a small header with its size and whether it was
// counted; only allocations made while `tracking` is set on this thread
// count, so the simulator's own threads do not.
namespace alloc {
thread_local bool tracking = false;
std::atomic<int64_t> live{0}, peak{0};
constexpr size_t kHeader = 16;

void* take(size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (!p) return nullptr;
    std::memcpy(p, &n, sizeof n);
    p[sizeof n] = tracking ? 1 : 0;
    if (tracking) {
        const int64_t now = live += static_cast<int64_t>(n);
        int64_t old = peak.load();
        while (now > old && !peak.compare_exchange_weak(old, now)) {
        }
    }
    return p + kHeader;
}
void give(void* q) {
    if (!q) return;
    auto* p = static_cast<unsigned char*>(q) - kHeader;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    if (p[sizeof n]) live -= static_cast<int64_t>(n);
    std::free(p);
}
}  // namespace alloc

void* operator new(size_t n) {
    if (void* p = alloc::take(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return alloc::take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return alloc::take(n); }
void operator delete(void* p) noexcept { alloc::give(p); }
void operator delete[](void* p) noexcept { alloc::give(p); }
void operator delete(void* p, size_t) noexcept { alloc::give(p); }
void operator delete[](void* p, size_t) noexcept { alloc::give(p); }

namespace {

constexpr int kRecords = 1000000;
constexpr double kBegin = 1700000000;

struct Source {
    std::unique_ptr<zcsim::Server> sim;
    ZCClient* client = nullptr;
    int32_t id = 0;
};

Source& source() {
    static Source s = [] {
        Source out;
        out.sim = std::make_unique<zcsim::Server>(zcsim::Config{});
        if (out.sim->start() != 0) return out;
        auto point = out.sim->plant()->find_by_name("UNIT1.BOILER.STEAM_P");
        if (!point) return out;
        out.id = point->id;
        out.sim->history()->set_period(out.id, 1);
        // A generous timeout: in a sanitizer build the simulator needs tens of
        // seconds to lay out a million records.
        out.client = zc2_init(0x400, "127.0.0.1", out.sim->port(), 120, "sis", "deveruzer", nullptr, 0);
        return out;
    }();
    return s;
}

// One read of kRecords records; null on failure.
ZCResult* read_million() {
    Source& s = source();
    if (!s.client) return nullptr;
    const int ids[] = {s.id};
    const int modes[] = {0};
    ZCResult* results[1] = {};
    int errors[1] = {};
    if (zc2_get_history_byid(s.client, 1, ids, modes, kBegin, kBegin + kRecords - 1, 1, results,
                             errors) != 0 ||
        errors[0] != 0 || zc2_num_rows(results[0]) != kRecords) {
        zc2_free_result(results[0]);
        return nullptr;
    }
    return results[0];
}

ZCResult* shared_result() {
    static ZCResult* r = read_million();
    return r;
}

// Back to the state right after the read: every chunk unread.
void rewind(ZCResult& r) {
    for (ZCResultChunk* c = r.head.get(); c; c = c->next.get()) c->read = c->data_end();
    r.cursor = r.head.get();
}

inline uint64_t be64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return v;
}

void BM_Fetch_ZCResult(benchmark::State& state) {
    ZCResult* r = shared_result();
    if (!r) return state.SkipWithError("no result from the simulator");
    std::vector<double> times(kRecords), values(kRecords);
    std::vector<short> statuses(kRecords);
    for (auto _ : state) {
        rewind(*r);
        int n = 0;
        zc2_fetch_timed_value_ex(r, kRecords, times.data(), statuses.data(), values.data(), &n);
        if (n != kRecords) state.SkipWithError("short fetch");
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FetchOne_ZCResult(benchmark::State& state) {
    ZCResult* r = shared_result();
    if (!r) return state.SkipWithError("no result from the simulator");
    std::vector<double> times(kRecords), values(kRecords);
    std::vector<short> statuses(kRecords);
    for (auto _ : state) {
        rewind(*r);
        for (int i = 0; i < kRecords; ++i)
            zc2_fetch_timed_value(r, &times[i], &statuses[i], &values[i]);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The reference: the same bytes in the same order, decoded by hand.
void BM_Fetch_PlainLoop(benchmark::State& state) {
    ZCResult* r = shared_result();
    if (!r) return state.SkipWithError("no result from the simulator");
    std::vector<double> times(kRecords), values(kRecords);
    std::vector<short> statuses(kRecords);
    for (auto _ : state) {
        size_t i = 0;
        for (ZCResultChunk* c = r->head.get(); c; c = c->next.get()) {
            for (const uint8_t* p = c->data_end(); p > c->data.get(); ++i) {
                p -= 18;
                const uint64_t t = be64(p), v = be64(p + 10);
                std::memcpy(&times[i], &t, 8);
                statuses[i] = static_cast<short>(p[8] << 8 | p[9]);
                std::memcpy(&values[i], &v, 8);
            }
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Peak bytes held by the reading thread during one whole read, against the
// record bytes the reply carried.
void BM_PeakMemory_Read1M(benchmark::State& state) {
    if (!source().client) return state.SkipWithError("no simulator");
    double ratio = 0;
    for (auto _ : state) {
        alloc::live = 0;
        alloc::peak = 0;
        alloc::tracking = true;
        ZCResult* r = read_million();
        alloc::tracking = false;
        if (!r) return state.SkipWithError("read failed");
        const double wire = 18.0 * kRecords;
        ratio = static_cast<double>(alloc::peak.load()) / wire;
        state.counters["peak_bytes"] = static_cast<double>(alloc::peak.load());
        state.counters["wire_bytes"] = wire;
        state.counters["peak_per_wire_byte"] = ratio;
        zc2_free_result(r);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_Fetch_ZCResult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchOne_ZCResult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fetch_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory_Read1M)->Unit(benchmark::kMillisecond)->Iterations(1);

class RatioReporter : public RatioReporterBase {
    void noted(const Run& r) override {
        auto c = r.counters.find("peak_per_wire_byte");
        if (c != r.counters.end()) memory_ = c->second.value;
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        print_cpu_ratios({{"BM_Fetch_ZCResult", "BM_Fetch_PlainLoop"},
                          {"BM_FetchOne_ZCResult", "BM_Fetch_PlainLoop"}},
                         22, 20);
        if (memory_ > 0)
            std::printf("peak memory of a 1,000,000-record read / its record bytes = %.2f\n", memory_);
    }

    double memory_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int rc = run_benchmarks(argc, argv, reporter);
    if (rc == 0) zc2_close(source().client);
    return rc;
}
