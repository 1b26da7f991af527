// Soak: a subscription through many reconnect cycles (the simulator drops
// its connections, the thread reconnects and re-sends), then the heap in
// use, the open descriptors and the threads of the process compared with
// where they stood after a short warm-up. Not part of the test run:
// scripts/soak_async.sh builds and runs it.
//
//   async_soak [CYCLES]    exit 0 when everything came back, 1 otherwise
#include <dirent.h>
#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "services/zc_async_test_hooks.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

struct Counter {
    std::mutex m;
    std::condition_variable cv;
    int resumed = 0;
    int lost = 0;
};

int on_response(void* user, service_t* r) {
    auto* c = static_cast<Counter*>(user);
    const int err = zc2_get_errno(r);
    zc2_free_response(r);
    std::lock_guard l(c->m);
    c->resumed += err == ZC_ERR_RECONNECTED;
    c->lost += err == ZC_ERR_COMM;
    c->cv.notify_all();
    return 0;
}

struct Usage {
    size_t heap = 0;
    int fds = 0;
    int threads = 0;
};

Usage usage() {
    Usage u;
    malloc_trim(0);
    u.heap = mallinfo2().uordblks;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++u.fds;
        closedir(d);
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) u.threads = std::atoi(line.c_str() + 8);
    return u;
}

bool cycle(zcsim::Server& sim, Counter& c) {
    std::unique_lock l(c.m);
    const int target = c.resumed + 1;
    l.unlock();
    sim.drop_connections();
    l.lock();
    return c.cv.wait_for(l, std::chrono::seconds(20), [&] { return c.resumed >= target; });
}

// Waits until the simulator's sessions of dropped connections have ended.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    zc::AsyncTiming fast;
    fast.retry_sleep_ms = 1;
    fast.retry_countdown = 0;
    zc::set_async_timing_for_tests(fast);

    zcsim::Server sim(zcsim::Config{});
    if (sim.start() != 0) return 1;
    sim.set_clock(1700000000);
    ZCClient* client = zc2_init(0x400, "127.0.0.1", sim.port(), 5, "sis", "deveruzer", nullptr, 0);
    if (!client) return 1;
    const int64_t id = sim.plant()->find_by_name("UNIT1.BOILER.STEAM_P")->id;

    Counter c;
    service_t* request = zc2_new_request();
    ZCBaseObject* t = zc2_new_table("Realtime");
    zc2_add_column(t, "*", VALUE_NULL, 0, 0, nullptr, nullptr);
    zc2_set_table(request, t);
    zc2_set_indices(request, nullptr, 1, &id);
    int error = 0;
    ZCAsync* a = zc2_open_async(client, request, on_response, &c, &error);
    if (!a) return 1;
    for (int i = 0; i < 20; ++i)
        if (!cycle(sim, c)) return 1;
    settle();
    const Usage before = usage();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i)
        if (!cycle(sim, c)) {
            std::fprintf(stderr, "cycle %d: no recovery\n", i);
            return 1;
        }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    settle();
    const Usage after = usage();
    zc2_close_async(a);
    zc2_close(client);
    std::printf("%d reconnect cycles in %.1f s (%d -97 and %d -90 notices)\n", cycles, secs, c.lost, c.resumed);
    std::printf("heap in use: %zu -> %zu bytes\n", before.heap, after.heap);
    std::printf("open descriptors: %d -> %d\n", before.fds, after.fds);
    std::printf("threads: %d -> %d\n", before.threads, after.threads);
    // A little slack for the heap: allocator bookkeeping and the
    // simulator's bounded statistics move by a few kilobytes.
    const bool ok = after.fds == before.fds && after.threads == before.threads &&
                    after.heap <= before.heap + 64 * 1024;
    std::printf("%s\n", ok ? "back where they started" : "NOT back where they started");
    return ok ? 0 : 1;
}
