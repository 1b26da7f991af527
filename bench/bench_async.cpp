// Subscriptions.
//   Delivery: a feeder pushes the same small response (one row of "ID" and
//   "AV") as fast as the connection takes it; events per second through
//   the callback against a bare loopback socket carrying the same bytes.
//   Latency: a value written at the simulator until its row reaches the
//   callback, against the write's own round trip (median of repetitions).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench_net.h"
#include "tests/support/recording_stream.h"
#include "bench_support.h"
#include "services/zc_async.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"
#include "support/scripted_peer.h"
#include "support/scripted_session.h"
#include "transport/zc_stream.h"
#include "zcapi4.h"

namespace {

using namespace bench_net;

// Each iteration of BM_Push_callback waits for this many more callbacks, and BM_Push_raw_socket
// reads the bytes of this many responses, so both report items as events.
constexpr int kBatch = 10000;   // events per iteration of the delivery pair
// The feeder sends this many back-to-back copies per send, so a response of N bytes goes out as
// chunks of 256·N bytes.
constexpr int kCopies = 256;    // responses per send of the feeder

// One pushed response as it travels: header, one row, end marker, framed.
Bytes one_response() {
    // Captures what the ZCBuffer writes, so the returned bytes are exactly those the library would
    // put on the wire for one pushed response.
    RecordingStream cap;
    ZCBuffer out(&cap, 0);
    service_t* m = zc2_new_request();
    ZCBaseObject* t = zc2_new_table("Realtime");
    zc2_add_column(t, "ID", VALUE_INT32, 0, 0, nullptr, nullptr);
    zc2_add_column(t, "AV", VALUE_DOUBLE, 0, 0, nullptr, nullptr);
    zc2_append_row(t);
    zc2_bind_int(t, 0, 2097154, -1);
    zc2_bind_double(t, 1, 42.5);
    zc2_set_table(m, t);
    zc2_write_response(&out, m);
    zc2_write_content(&out, t);
    zc2_flush_content(&out);
    zc2_free_response(m);
    return cap.written;
}

// Concatenates kCopies copies of one response, so one send carries many whole responses.
Bytes repeated(const Bytes& one) {
    Bytes all;
    for (int i = 0; i < kCopies; ++i) all.insert(all.end(), one.begin(), one.end());
    return all;
}

// Shared by the callback's thread and the benchmark thread; relaxed ordering suffices because only
// the count is read, and no data is handed over through it.
std::atomic<int64_t> delivered{0};

// Each pushed response is handed to the callback, which frees it before counting it.
int count_response(void*, service_t* r) {
    zc2_free_response(r);
    delivered.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void wait_until(const std::atomic<int64_t>& n, int64_t target) {
    while (n.load(std::memory_order_relaxed) < target) std::this_thread::yield();
}

// The peer's first accepted connection only gets the login. The second gets the login, has the
// subscription request read from it, and then receives chunks until stop is set.
void BM_Push_callback(benchmark::State& state) {
    const Bytes chunk = repeated(one_response());
    std::atomic<bool> stop{false};
    ScriptedPeer peer({[](PeerConn& p) { serve_login(p); },
                       [&](PeerConn& p) {
                           serve_login(p);
                           recv_message(p);
                           while (!stop.load()) p.send(chunk);
                       }});
    ZCClient* client = zc2_init(0x400, "127.0.0.1", peer.port(), 5, "sis", "deveruzer", nullptr, 0);
    service_t* request = zc2_new_request();
    zc2_set_option(request, "Table", "Realtime");
    int error = 0;
    // A null client skips zc2_open_async, so it counts as no subscription.
    ZCAsync* a = client ? zc2_open_async(client, request, count_response, nullptr, &error) : nullptr;
    if (!a) {
        state.SkipWithError("no subscription");
        stop = true;
        zc2_close(client);
        peer.join();
        return;
    }
    // Starts from the current count because the counter is global and keeps callbacks from earlier
    // runs of this function: with 30,000 already delivered, the first iteration waits for 40,000.
    int64_t target = delivered.load();
    for (auto _ : state) {
        target += kBatch;
        wait_until(delivered, target);
    }
    // kBatch items per iteration make the reported rate events per second, the same unit as the
    // raw-socket run.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
    // Stop is set before the subscription and client are closed, so the feeder loop ends once its
    // current send returns.
    stop = true;
    zc2_close_async(a);
    zc2_close(client);
    peer.join();
}

void BM_Push_raw_socket(benchmark::State& state) {
    const Bytes one = one_response();
    const Bytes chunk = repeated(one);
    uint16_t port = 0;
    const int lfd = listen_loopback(port);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        const int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        // send_all fails once the client side closes, so the feeder also ends without stop being
        // seen.
        while (!stop.load() && send_all(fd, chunk.data(), chunk.size())) {}
        ::close(fd);
    });
    const int fd = connect_loopback(port);
    // Each iteration reads exactly the bytes of kBatch responses, though the 256-copy chunks do
    // not line up with iteration boundaries.
    std::vector<uint8_t> in(one.size() * kBatch);
    for (auto _ : state)
        if (!recv_all(fd, in.data(), in.size())) state.SkipWithError("feeder gone");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
    // Closing the client socket after setting stop makes a blocked send in the feeder fail, so the
    // join below returns.
    stop = true;
    ::close(fd);
    feeder.join();
    ::close(lfd);
}

BENCHMARK(BM_Push_callback)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Push_raw_socket)->UseRealTime()->Unit(benchmark::kMillisecond);

// --- latency ---

std::atomic<double> last_value{0};

// Stores the AV value of every row in turn, so last_value ends up holding the last row's value;
// without an AV column nothing is stored.
int note_value(void*, service_t* r) {
    if (ZCBaseObject* t = zc2_get_table(r)) {
        const int av = zc2_column_index(t, "AV");
        for (int64_t i = 0; av >= 0 && i < zc2_row_count(t); ++i) {
            zc2_set_rowid(t, i);
            last_value.store(zc2_column_double(t, av));
        }
    }
    zc2_free_response(r);
    return 0;
}

// Sets the simulator's clock to the same time the writes carry, and looks up the one point that is
// both written and subscribed to.
struct Served {
    Served() : sim(zcsim::Config{}) {
        sim.start();
        sim.set_clock(1700000000);
        client = zc2_init(0x400, "127.0.0.1", sim.port(), 5, "sis", "deveruzer", nullptr, 0);
        id = sim.plant()->find_by_name("UNIT1.BOILER.STEAM_P")->id;
    }
    ~Served() { zc2_close(client); }
    bool write(double v) {
        short status = 0;
        int err = 0;
        return zc2_write_value(client, 4, 1, &id, 1700000000, &status, &v, &err) == 0;
    }
    zcsim::Server sim;
    ZCClient* client = nullptr;
    int id = 0;
};

void BM_Latency_write_to_callback(benchmark::State& state) {
    Served s;
    service_t* request = zc2_new_request();
    ZCBaseObject* t = zc2_new_table("Realtime");
    zc2_add_column(t, "*", VALUE_NULL, 0, 0, nullptr, nullptr);
    zc2_set_table(request, t);
    int64_t key = s.id;
    // Subscribes to the single id of the written point as a 64-bit key.
    zc2_set_indices(request, nullptr, 1, &key);
    int error = 0;
    ZCAsync* a = s.client ? zc2_open_async(s.client, request, note_value, nullptr, &error) : nullptr;
    if (!a) {
        state.SkipWithError("no subscription");
        return;
    }
    // The first push proves the subscription is in place.
    double v = 1;
    // Each attempt writes a fresh value and waits up to 50 ms for it. A push that arrives late for
    // an earlier value cannot match the current v. Attempts stop once v reaches 200.
    do {
        s.write(v);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (last_value.load() != v && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    } while (last_value.load() != v && (v += 1) < 200);
    // v grows by one each iteration, so the spin ends only when this iteration's own write reaches
    // the callback; the time covers write, push and delivery.
    for (auto _ : state) {
        v += 1;
        if (!s.write(v)) state.SkipWithError("write failed");
        while (last_value.load() != v) std::this_thread::yield();
    }
    zc2_close_async(a);
}

// The reference: the same write with its reply, with no subscription involved.
void BM_Latency_write_round_trip(benchmark::State& state) {
    Served s;
    double v = 1;
    for (auto _ : state)
        if (!s.write(v += 1)) state.SkipWithError("write failed");
}

// Five repetitions with aggregates only give the "_median" rows that Finalize looks up by name.
BENCHMARK(BM_Latency_write_to_callback)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Latency_write_round_trip)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

class RatioReporter : public RatioReporterBase {
    void Finalize() override {
        ConsoleReporter::Finalize();
        const Times* cb = times_of("BM_Push_callback/real_time");
        const Times* raw = times_of("BM_Push_raw_socket/real_time");
        // With kBatch events per iteration in both runs, events per second through the callback
        // divided by those through the socket equals raw/cb: 2 ms raw against 8 ms callback per
        // batch prints 0.25.
        if (cb && raw && cb->real > 0)
            std::printf("delivery: events per second through the callback / bare socket with the same bytes = %.2f\n",
                        raw->real / cb->real);
        const Times* push = times_of("BM_Latency_write_to_callback/real_time/repeats:5_median");
        const Times* trip = times_of("BM_Latency_write_round_trip/real_time/repeats:5_median");
        if (push && trip && trip->real > 0)
            std::printf("latency: median write-to-callback / median write round trip = %.2f\n",
                        push->real / trip->real);
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return run_benchmarks(argc, argv, reporter);
}
