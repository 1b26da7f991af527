// Points added and removed from the caller's thread while the receive
// thread delivers changes and re-sends the request after dropped
// connections. Built under ThreadSanitizer as well (label tsan).
#include <atomic>
#include <thread>

#include "async_fixture.h"

namespace asynctest {
namespace {

TEST_F(AsyncSim, SubscribeAndUnsubscribeWhileTheThreadDeliversAndResends) {
    const int drum = id_of(kDrum), steam = id_of(kSteam);
    int error = 0;
    ZCAsync* a = zc2_open_async(client, request({drum}, false), Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr) << error;
    ASSERT_TRUE(taken(1));

    std::atomic<bool> done{false};
    // Another client writes all the time, so pushes keep coming.
    std::thread writer([&] {
        ZCClient* w = connect(0x400);
        double v = 0;
        short status = 0;
        int err = 0;
        while (!done.load() && w) {
            v += 1;
            zc2_write_value(w, 4, 1, &drum, kClock, &status, &v, &err);
        }
        zc2_close(w);
    });
    // Connections are dropped now and then: the thread re-sends the request
    // while this thread changes it.
    std::thread dropper([&] {
        for (int i = 0; i < 5 && !done.load(); ++i) {
            sim->drop_connections();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    const char* names[] = {kSteam};
    int64_t ids[] = {steam};
    for (int i = 0; i < 300; ++i) {
        // Failures are expected while a connection is down.
        (void)zc2_async_subscribe(a, 1, ids, i % 2 == 0);
        (void)zc2_async_subscribe_tags(a, 1, names, i % 3 == 0);
    }
    done.store(true);
    dropper.join();
    writer.join();
    // Once every drop has been followed by its recovery, the subscription
    // still works: STEAM_P removed and added again comes with its current
    // row, and a change of it follows.
    ASSERT_TRUE(rec.wait([](const std::vector<Event>& ev) {
        int lost = 0, back = 0;
        for (const Event& e : ev) {
            lost += e.errnum == ZC_ERR_COMM;
            back += e.errnum == ZC_ERR_RECONNECTED;
        }
        return lost > 0 && lost == back;
    }));
    const size_t from = rec.size();
    ASSERT_EQ(zc2_async_subscribe(a, 1, ids, 0), 0);
    ASSERT_EQ(zc2_async_subscribe(a, 1, ids, 1), 0);
    ASSERT_GE(rec.wait_for(from, [&](const Event& e) {
        for (const auto& row : e.rows)
            if (row.first == steam) return true;
        return false;
    }), 0);
    ASSERT_EQ(zc2_try_connect(client), 0) << "the drops took this client's connection too";
    write(steam, 4242.5);
    EXPECT_GE(rec.wait_for(from, row_of(steam, 4242.5)), 0);
    zc2_close_async(a);
}

}  // namespace
}  // namespace asynctest
