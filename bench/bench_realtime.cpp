// A realtime read of 10,000 points by id (zc2_get_value_byid) against the
// in-process simulator, measured against a raw-socket round trip of the
// very same request and reply bytes: the bytes are captured once through a
// relay, then replayed over a plain loopback socket to a thread that reads
// the request and writes the captured reply. The ratio (library / raw) is
// what the library, the simulator's answer and the framing add to moving
// the bytes. Wall time, because the other side of both runs is a thread of
// its own; the calling thread's CPU time is reported beside it.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_net.h"
#include "bench_support.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

using namespace bench_net;

constexpr int kPoints = 10000;
using Bytes = std::vector<uint8_t>;


// A relay between one client and the simulator that records both
// directions.
class Relay {
public:
    explicit Relay(uint16_t target) : target_(target) {
        listen_fd_ = listen_loopback(port_);
        thread_ = std::thread([this] { run(); });
    }
    ~Relay() {
        stop_ = true;
        thread_.join();
        if (listen_fd_ >= 0) ::close(listen_fd_);
    }
    uint16_t port() const { return port_; }
    // Bytes so far, client to server and server to client.
    std::pair<Bytes, Bytes> recorded() {
        std::lock_guard lock(mutex_);
        return {up_, down_};
    }

private:
    void run() {
        pollfd l{listen_fd_, POLLIN, 0};
        while (!stop_ && ::poll(&l, 1, 50) <= 0) {}
        if (stop_) return;
        int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        int server = connect_loopback(target_);
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        uint8_t buf[65536];
        while (!stop_ && client >= 0 && server >= 0) {
            if (::poll(fds, 2, 50) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                if (n <= 0) stop_ = true;
                if (n <= 0) break;
                {
                    std::lock_guard lock(mutex_);
                    Bytes& log = i == 0 ? up_ : down_;
                    log.insert(log.end(), buf, buf + n);
                }
                send_all(fds[1 - i].fd, buf, static_cast<size_t>(n));
            }
        }
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }

    uint16_t target_;
    uint16_t port_ = 0;
    int listen_fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    Bytes up_, down_;
};

// The simulator, a client and 10,000 ids (the plant's points, repeated).
struct Setup {
    std::unique_ptr<zcsim::Server> sim;
    std::vector<int> ids;
    bool ok = false;

    Setup() {
        zcsim::Config config;
        sim = std::make_unique<zcsim::Server>(config);
        if (sim->start() != 0) return;
        sim->set_clock(1700000000);
        std::vector<int> points;
        std::vector<int32_t> parents{-2};
        for (size_t i = 0; i < parents.size(); ++i)
            for (const zcsim::ObjectRec& o : sim->plant()->children(parents[i])) {
                if (o.kind >= 32) points.push_back(o.id);
                else parents.push_back(o.id);
            }
        if (points.empty()) return;
        for (int i = 0; i < kPoints; ++i) ids.push_back(points[static_cast<size_t>(i) % points.size()]);
        ok = true;
    }
    ZCClient* connect(uint16_t port) const {
        return zc2_init(0x400, "127.0.0.1", port, 5, nullptr, "deveruzer", nullptr, 0);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

struct Outputs {
    std::vector<double> times = std::vector<double>(kPoints), values = std::vector<double>(kPoints);
    std::vector<short> status = std::vector<short>(kPoints);
    std::vector<int> errors = std::vector<int>(kPoints);
    int read(ZCClient* c, const std::vector<int>& ids) {
        return zc2_get_value_byid(c, kPoints, ids.data(), times.data(), status.data(), values.data(),
                                  errors.data());
    }
};

void BM_ValueRead_zc2_get_value_byid(benchmark::State& state) {
    Setup& s = setup();
    ZCClient* c = s.ok ? s.connect(s.sim->port()) : nullptr;
    if (c == nullptr) return state.SkipWithError("no simulator or client");
    Outputs out;
    for (auto _ : state) {
        if (out.read(c, s.ids) != 0) {
            state.SkipWithError("read failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
    zc2_close(c);
}

// The request and reply bytes of one read, taken through the relay.
bool capture(Bytes& request, Bytes& reply) {
    Setup& s = setup();
    if (!s.ok) return false;
    Relay relay(s.sim->port());
    ZCClient* c = s.connect(relay.port());
    if (c == nullptr) return false;
    auto before = relay.recorded();
    Outputs out;
    int rc = out.read(c, s.ids);
    auto after = relay.recorded();
    zc2_close(c);
    if (rc != 0) return false;
    request.assign(after.first.begin() + static_cast<long>(before.first.size()), after.first.end());
    reply.assign(after.second.begin() + static_cast<long>(before.second.size()), after.second.end());
    return !request.empty() && !reply.empty();
}

// Replays: write the request, read exactly the reply's length; the peer
// thread reads exactly the request's length and writes the reply.
void BM_ValueRead_raw_socket(benchmark::State& state) {
    Bytes request, reply;
    if (!capture(request, reply)) return state.SkipWithError("capture failed");
    uint16_t port = 0;
    int lfd = listen_loopback(port);
    std::thread peer([&] {
        int fd = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Bytes in(request.size());
        while (recv_all(fd, in.data(), in.size()) && send_all(fd, reply.data(), reply.size())) {}
        ::close(fd);
    });
    int fd = connect_loopback(port);
    Bytes in(reply.size());
    for (auto _ : state) {
        if (!send_all(fd, request.data(), request.size()) || !recv_all(fd, in.data(), in.size())) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
    state.counters["request_bytes"] = static_cast<double>(request.size());
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    ::close(fd);
    peer.join();
    ::close(lfd);
}

BENCHMARK(BM_ValueRead_zc2_get_value_byid)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueRead_raw_socket)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Prints the table as usual, then the pair's ratios: wall time (the whole
// exchange, the simulator's work included) and the calling thread's CPU
// time (what the library itself spends against plain send and recv).
class RatioReporter : public RatioReporterBase {
    void Finalize() override {
        ConsoleReporter::Finalize();
        const Times* a = times_of("BM_ValueRead_zc2_get_value_byid/real_time");
        const Times* b = times_of("BM_ValueRead_raw_socket/real_time");
        if (!a || !b || b->real <= 0 || b->cpu <= 0) return;
        std::printf("wall time ratio zc2_get_value_byid (10000 ids, simulator) / raw socket round trip = %.2f\n",
                    a->real / b->real);
        std::printf("cpu time ratio of the calling thread, same pair = %.2f\n", a->cpu / b->cpu);
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return run_benchmarks(argc, argv, reporter);
}
