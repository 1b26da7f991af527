// The realtime subscription: one callback per row through the adapter, the
// network notices as rows of their own, the type filter, and a plant
// without databases.
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "async_fixture.h"
#include "services/zc_async_requests.h"

namespace asynctest {
namespace {

// One realtime callback: the point's id, its name copied into a string, and a copy of the timed
// value.
struct Call {
    int id;
    std::string name;
    ZCTimedValue v;
};

// Realtime callbacks, recorded as events of their own.
struct RtRecorder {
    // Copies the name into a std::string and the value by value, so a recorded call keeps no
    // pointer into the caller's data. name must not be null, since a std::string is built from it.
    static int callback(void* user, int id, const char* name, ZCTimedValue* v) {
        auto* r = static_cast<RtRecorder*>(user);
        std::lock_guard lock(r->mutex);
        r->calls.push_back({id, name, *v});
        r->changed.notify_all();
        return 0;
    }
    // done runs with the mutex held, so it must not call snapshot().
    bool wait(const std::function<bool(const std::vector<Call>&)>& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return done(calls); });
    }
    std::vector<Call> snapshot() {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
};

// Searching from index from lets a test skip the snapshot calls and look only at pushes; e.g. from
// = points.size() skips one call per served point. Values are compared exactly.
std::function<bool(const std::vector<Call>&)> has_call(const std::string& name, double value, size_t from = 0) {
    return [=](const std::vector<Call>& calls) {
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].name == name && calls[i].v.value == value) return true;
        return false;
    };
}

// The points of the plant's first server, by id: (name, type).
std::map<int, std::pair<std::string, int>> served_points(const zcsim::Server& sim) {
    std::map<int, std::pair<std::string, int>> out;
    auto plant = sim.plant();
    // Walks server 1's databases, their nodes and each node's children, keeping kinds 0x20 to
    // 0x24. The name is joined as db.node.point, and the type is kind minus 0x20, so kind 0x24
    // gives 4, the type the R8 filter test counts.
    for (const zcsim::ObjectRec& db : plant->databases(1))
        for (const zcsim::ObjectRec& node : plant->children(db.id))
            for (const zcsim::ObjectRec& p : plant->children(node.id))
                if (p.kind >= 0x20 && p.kind < 0x25)
                    out[p.id] = {db.name + "." + node.name + "." + p.name, p.kind - 0x20};
    return out;
}

TEST_F(AsyncSim, RealtimeSnapshotCallsOncePerPointThenOncePerChange) {
    const auto points = served_points(*sim);
    ASSERT_FALSE(points.empty());
    RtRecorder r;
    int error = 0;
    ZCAsync* a = zc2_realtime_open_async(client, nullptr, 1, RtRecorder::callback, &r, &error);
    ASSERT_NE(a, nullptr) << error;
    // Waits for at least one call per point, then demands exactly that many, so an extra call
    // fails the next assertion.
    ASSERT_TRUE(r.wait([&](const std::vector<Call>& c) { return c.size() >= points.size(); }));
    std::vector<Call> calls = r.snapshot();
    ASSERT_EQ(calls.size(), points.size()) << "one call per point of the served databases";
    for (const Call& c : calls) {
        auto it = points.find(c.id);
        ASSERT_NE(it, points.end()) << c.id;
        EXPECT_EQ(c.name, it->second.first);
        // Every snapshot call carries the simulator's fixed clock, set in start_sim.
        EXPECT_EQ(c.v.time, kClock);
    }
    const int steam = id_of(kSteam);
    write(steam, 77.25);
    // Searching only past the snapshot calls means the match must be a pushed change.
    ASSERT_TRUE(r.wait(has_call(kSteam, 77.25, points.size())));
    zc2_close_async(a);
}

TEST_F(AsyncSim, RealtimeTypeFilterKeepsThatType) {
    const auto points = served_points(*sim);
    size_t r8 = 0;
    // Counts the points of type 4, the ones the R8 filter should keep.
    for (const auto& [id, p] : points) r8 += p.second == 4;
    ASSERT_GT(r8, 0u);
    RtRecorder r;
    int error = 0;
    ZCAsync* a = zc2_realtime_open_async(client, "R8", 1, RtRecorder::callback, &r, &error);
    ASSERT_NE(a, nullptr) << error;
    ASSERT_TRUE(r.wait([&](const std::vector<Call>& c) { return c.size() >= r8; }));
    for (const Call& c : r.snapshot()) EXPECT_EQ(points.at(c.id).second, 4) << c.name;
    zc2_close_async(a);
}

TEST_F(AsyncSim, RealtimeNetworkNoticesAreRowsOfTheirOwn) {
    RtRecorder r;
    int error = 0;
    ZCAsync* a = zc2_realtime_open_async(client, "R8", 0, RtRecorder::callback, &r, &error);
    ASSERT_NE(a, nullptr) << error;
    // Waits until the simulator has taken the request, so the stop below cuts an established
    // subscription.
    ASSERT_TRUE(taken(1));
    const uint16_t port = sim->port();
    sim->stop();
    ASSERT_TRUE(r.wait(has_call("NETWORK_ERROR", -97)));
    // Restarts on the same port so that the subscription's reconnect finds the simulator.
    start_sim(port);
    ASSERT_TRUE(r.wait(has_call("NETWORK_RESUME", -90)));
    // Every recorded call must look like a notice, with id 0 and status 0, so no data row may have
    // reached the callback.
    for (const Call& c : r.snapshot()) {
        EXPECT_EQ(c.id, 0);
        EXPECT_EQ(c.v.status, 0);
        EXPECT_GT(c.v.time, 1.6e9) << "the current time";
    }
    zc2_close_async(a);
}

TEST_F(AsyncSim, RealtimeOnAPlantWithoutDatabasesIsNull) {
    // Loads the default plant file, empties its databases list and serves the result from a second
    // simulator.
    std::ifstream in(std::string(ZC_SOURCE_DIR) + "/sim/plants/default_plant.json");
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc = nlohmann::json::parse(text.str());
    doc["databases"] = nlohmann::json::array();
    std::string why;
    zcsim::Config config;
    config.plant = zcsim::load_plant_text(doc.dump(), why);
    ASSERT_TRUE(config.plant) << why;
    zcsim::Server empty(config);
    ASSERT_EQ(empty.start(), 0) << empty.plant_error();
    ZCClient* c = zc2_init(0, "127.0.0.1", empty.port(), 0, "sis", "deveruzer", nullptr, 0);
    ASSERT_NE(c, nullptr);
    RtRecorder r;
    // A sentinel: the call must return null without writing error.
    int error = 12345;
    EXPECT_EQ(zc2_realtime_open_async(c, nullptr, 1, RtRecorder::callback, &r, &error), nullptr);
    EXPECT_EQ(error, 12345) << "left untouched";
    zc2_close(c);
}

// The adapter over hand-made responses.
struct AdapterCase {
    const char* what;
    std::vector<std::pair<const char*, int>> columns;
};

// Each cell is bound by the first two letters of its column's name, so DSX takes the DS value. Row
// r gives ID 100+r, GN "P"+r, TM 1000+r, DS 7+r and AV 0.5+r; e.g. row 1 gives 101, "P1", 1001, 8,
// 1.5.
service_t* response_with(const std::vector<std::pair<const char*, int>>& columns, int rows) {
    service_t* m = zc2_new_request();
    ZCBaseObject* t = zc2_new_table("Realtime");
    for (const auto& [name, type] : columns) zc2_add_column(t, name, type, 0, 0, nullptr, nullptr);
    for (int r = 0; r < rows; ++r) {
        zc2_append_row(t);
        for (int c = 0; c < zc2_column_count(t); ++c) {
            const std::string n = zc2_column_name(t, c);
            if (n.rfind("ID", 0) == 0) zc2_bind_int(t, c, 100 + r, -1);
            if (n.rfind("GN", 0) == 0) zc2_bind_string(t, c, ("P" + std::to_string(r)).c_str());
            if (n.rfind("TM", 0) == 0) zc2_bind_double(t, c, 1000.0 + r);
            if (n.rfind("DS", 0) == 0) zc2_bind_int(t, c, 7 + r, -1);
            if (n.rfind("AV", 0) == 0) zc2_bind_double(t, c, 0.5 + r);
        }
    }
    zc2_set_table(m, t);
    return m;
}

TEST(RealtimeAdapter, OneCallPerRowWithTheFieldsItHas) {
    RtRecorder r;
    service_t* full = response_with({{"ID", VALUE_INT32}, {"GN", VALUE_STRING}, {"TM", VALUE_DOUBLE},
                                     {"DS", VALUE_INT16}, {"AV", VALUE_DOUBLE}}, 3);
    // Called directly, without a connection. The callback runs on this thread, so calls is read
    // below without the lock.
    zc::deliver_rows(RtRecorder::callback, &r, full);
    zc2_free_response(full);
    ASSERT_EQ(r.calls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.calls[i].id, 100 + i);
        EXPECT_EQ(r.calls[i].name, "P" + std::to_string(i));
        EXPECT_EQ(r.calls[i].v.time, 1000.0 + i);
        EXPECT_EQ(r.calls[i].v.status, 7 + i);
        EXPECT_EQ(r.calls[i].v.value, 0.5 + i);
    }

    // Only the first two letters count; without "ID" and "GN" the calls get
    // id 0 and an empty name; without "TM" the time stays 0.
    r.calls.clear();
    // Row 1 binds DSX to 8 and AVALUE to 1.5, which the checks below expect.
    service_t* partial = response_with({{"DSX", VALUE_INT16}, {"AVALUE", VALUE_DOUBLE}}, 2);
    zc::deliver_rows(RtRecorder::callback, &r, partial);
    zc2_free_response(partial);
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].id, 0);
    EXPECT_EQ(r.calls[1].name, "");
    EXPECT_EQ(r.calls[1].v.time, 0);
    EXPECT_EQ(r.calls[1].v.status, 8);
    EXPECT_EQ(r.calls[1].v.value, 1.5);
}

TEST(RealtimeAdapter, ErrorNumbersBecomeOneNamedCall) {
    // Codes other than -97 and -90, here 5, get the name ERROR.
    const std::pair<int, const char*> cases[] = {{-97, "NETWORK_ERROR"}, {-90, "NETWORK_RESUME"}, {5, "ERROR"}};
    for (const auto& [code, text] : cases) {
        RtRecorder r;
        service_t* m = response_with({{"ID", VALUE_INT32}}, 2);
        // Once Errno is set, the two rows are ignored: there is one call with id 0, a name chosen
        // by the code, and a value equal to the code.
        zc2_set_option_int(m, "Errno", code);
        zc::deliver_rows(RtRecorder::callback, &r, m);
        zc2_free_response(m);
        ASSERT_EQ(r.calls.size(), 1u) << text;
        EXPECT_EQ(r.calls[0].id, 0);
        EXPECT_EQ(r.calls[0].name, text);
        EXPECT_EQ(r.calls[0].v.value, code);
        EXPECT_EQ(r.calls[0].v.status, 0);
    }
}

}  // namespace
}  // namespace asynctest
