/*
 * Implements the shared pieces of the subscription tests. Recorder turns each callback response
 * into an Event under its mutex and wakes every waiter. wait and wait_for then block on a
 * condition variable for up to 20 s until a predicate over the events holds, and row_of and notice
 * build those predicates. Before each test AsyncSim shortens the reconnect timing, starts the
 * simulator and logs a client in. Afterwards it closes both and restores the default timing.
 * start_sim can be called again with the old port to bring a stopped simulator back.
 */
#include "async_fixture.h"

#include <thread>

namespace asynctest {

// The table is read before the lock is taken, so the callback thread holds the mutex only for the
// push. The response is freed here. A column that is absent (index below 0) puts 0 into each row's
// pair.
void Recorder::take(service_t* response) {
    Event e;
    e.errnum = zc2_get_errno(response);
    if (ZCBaseObject* t = zc2_get_table(response)) {
        const int id = zc2_column_index(t, "ID");
        const int av = zc2_column_index(t, "AV");
        for (int64_t r = 0; r < zc2_row_count(t); ++r) {
            // Makes row r current so that the column reads that follow return its values.
            zc2_set_rowid(t, r);
            e.rows.emplace_back(id >= 0 ? static_cast<int>(zc2_column_int(t, id)) : 0,
                                av >= 0 ? zc2_column_double(t, av) : 0);
        }
    }
    zc2_free_response(response);
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
    // notify_all wakes every waiter, and each one re-checks its own predicate.
    changed_.notify_all();
}

bool Recorder::wait(const std::function<bool(const std::vector<Event>&)>& done) {
    std::unique_lock lock(mutex_);
    // Returns false on timeout. The predicate runs with mutex_ held, so it must not call events()
    // or size(), which lock the same non-recursive mutex.
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return done(events_); });
}

int Recorder::wait_for(size_t from, const std::function<bool(const Event&)>& match) {
    int found = -1;
    // Only events at index from or later are tested, and the first match is recorded; e.g. with 3
    // events and from 2, only index 2 is tested. On timeout found stays -1.
    wait([&](const std::vector<Event>& ev) {
        for (size_t i = from; i < ev.size(); ++i)
            if (match(ev[i])) {
                found = static_cast<int>(i);
                return true;
            }
        return false;
    });
    return found;
}

std::vector<Event> Recorder::events() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can index it without holding the lock.
    return events_;
}

size_t Recorder::size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
}

std::function<bool(const Event&)> row_of(int id, double v) {
    return [id, v](const Event& e) {
        // An event carrying an error number never matches, even if it has rows, and values are
        // compared exactly.
        if (e.errnum != 0) return false;
        for (const auto& [i, value] : e.rows)
            if (i == id && value == v) return true;
        return false;
    };
}

std::function<bool(const Event&)> notice(int errnum) {
    return [errnum](const Event& e) { return e.errnum == errnum; };
}

void AsyncSim::SetUp() {
    zc::AsyncTiming fast;
    // 20 ms between retries and a countdown of 2 keep the reconnect tests short. TearDown restores
    // the default.
    fast.retry_sleep_ms = 20;
    fast.retry_countdown = 2;
    zc::set_async_timing_for_tests(fast);
    start_sim();
    client = connect();
    ASSERT_NE(client, nullptr);
}

void AsyncSim::TearDown() {
    zc2_close(client);
    if (sim) sim->stop();
    zc::set_async_timing_for_tests(zc::AsyncTiming{});
}

void AsyncSim::start_sim(uint16_t port) {
    zcsim::Config config;
    config.port = port;
    sim = std::make_unique<zcsim::Server>(config);
    // An ASSERT in a void helper returns only from start_sim, not from the test.
    ASSERT_EQ(sim->start(), 0) << sim->plant_error();
    // Pins the simulator's clock to kClock, which the realtime tests compare with the callbacks'
    // times.
    sim->set_clock(kClock);
}

ZCClient* AsyncSim::connect(int options) {
    return zc2_init(options, "127.0.0.1", sim->port(), 0, "sis", "deveruzer", nullptr, 0);
}

int AsyncSim::id_of(const char* name) const {
    auto rec = sim->plant()->find_by_name(name);
    EXPECT_TRUE(rec.has_value()) << name;
    return rec ? rec->id : 0;
}

void AsyncSim::write(int id, double value) {
    short status = 0;
    int error = -1;
    // Writes one value of type 4 (R8) stamped kClock. Both the call's result and the per-point
    // error must be 0.
    ASSERT_EQ(zc2_write_value(client, 4, 1, &id, kClock, &status, &value, &error), 0);
    ASSERT_EQ(error, 0);
}

bool AsyncSim::taken(int n) {
    // The simulator offers no notification; its statistics are polled.
    for (int i = 0; i < 2000; ++i) {
        // 2000 polls of 5 ms give about 10 s before giving up.
        if (sim->stats().subscription_requests >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

service_t* AsyncSim::request(const std::vector<int64_t>& ids, bool snapshot) {
    service_t* m = zc2_new_request();
    ZCBaseObject* t = zc2_new_table("Realtime");
    // A single column named "*" with no type asks for all columns.
    zc2_add_column(t, "*", VALUE_NULL, 0, 0, nullptr, nullptr);
    zc2_set_table(m, t);
    zc2_set_indices(m, nullptr, static_cast<int>(ids.size()), ids.data());
    // Without this option only changes are pushed, which WithoutSnapshotOnlyChangesArrive relies
    // on.
    if (snapshot) zc2_set_option_int(m, "Snapshot", 1);
    return m;
}

}  // namespace asynctest
