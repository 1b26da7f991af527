// Shared pieces of the subscription tests: a simulator on the default plant
// with a fixed clock, a logged-in client, and a callback recorder that
// tests wait on (never sleep on).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/zc_async_test_hooks.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace asynctest {

constexpr uint32_t kClock = 1700000123;
constexpr const char* kDrum = "UNIT1.BOILER.DRUM_LVL";    // AX
constexpr const char* kSteam = "UNIT1.BOILER.STEAM_P";    // R8

// One callback: the response's "Errno" and its rows as (ID, AV).
struct Event {
    int errnum = 0;
    std::vector<std::pair<int, double>> rows;
};

class Recorder {
public:
    static int callback(void* user, service_t* response) {
        static_cast<Recorder*>(user)->take(response);
        return 0;
    }
    void take(service_t* response);
    // Waits (up to 20 s) until `done` holds over the events so far.
    bool wait(const std::function<bool(const std::vector<Event>&)>& done);
    // Waits for an event after the first `from` that satisfies `match`; its
    // index, or -1.
    int wait_for(size_t from, const std::function<bool(const Event&)>& match);
    std::vector<Event> events() const;
    size_t size() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

// Matches a data event holding a row of `id` with value `v`.
std::function<bool(const Event&)> row_of(int id, double v);
std::function<bool(const Event&)> notice(int errnum);

// A simulator on the default plant with a fixed clock and short reconnect
// waits for the subscriptions the test opens.
class AsyncSim : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // (Re)starts the simulator on `port` (0: ephemeral).
    void start_sim(uint16_t port = 0);
    ZCClient* connect(int options = 0);
    int id_of(const char* name) const;
    // Writes an R8 value through the client's connection.
    void write(int id, double value);
    // A subscription request for table "Realtime", all columns, these ids.
    service_t* request(const std::vector<int64_t>& ids, bool snapshot);
    // Waits until the simulator has taken `n` subscription requests into
    // effect.
    bool taken(int n);

    std::unique_ptr<zcsim::Server> sim;
    ZCClient* client = nullptr;
    Recorder rec;
};

}  // namespace asynctest
