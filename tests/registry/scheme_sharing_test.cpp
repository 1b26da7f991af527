// One scheme per server address for the whole process, end to end: the
// simulator counts the scheme requests it answers. Built as its own program
// so the ThreadSanitizer build can run exactly this.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "connection/zc_client.h"
#include "sim_helpers.h"
#include "zcapi4.h"

using namespace registry_sim;

namespace {

ZCClient* connect(const zcsim::Server& sim) {
    return zc2_init(0, "127.0.0.1", sim.port(), 5, "sis", "deveruzer", nullptr, 0);
}

TEST(SchemeSharing, TwoConnectionsToOneAddressLoadItOnceAnotherPortAgain) {
    auto first = start_fresh(zcsim::Config{});
    auto second = start_fresh(zcsim::Config{});
    ASSERT_TRUE(first && second);
    ZCClient* a = connect(*first);
    ZCClient* b = connect(*first);
    ZCClient* c = connect(*second);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(scheme_requests(*first), 1);
    EXPECT_EQ(scheme_requests(*second), 1);
    EXPECT_EQ(a->primary->scheme, b->primary->scheme);
    EXPECT_NE(a->primary->scheme, c->primary->scheme);
    // Every connection loads a tree of its own.
    EXPECT_EQ(requests(*first, 110, 0x42), 2);
    EXPECT_NE(a->primary->tree, b->primary->tree);
    for (ZCClient* client : {a, b, c}) zc2_close(client);
}

TEST(SchemeSharing, EightThreadsConnectingAtOnceLoadItExactlyOnce) {
    auto sim = start_fresh(zcsim::Config{});
    ASSERT_TRUE(sim);
    constexpr int kThreads = 8;
    std::array<ZCClient*, kThreads> clients{};
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // All start together, so several reach the registry entry at once.
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            clients[i] = connect(*sim);
        });
    }
    for (std::thread& t : threads) t.join();
    for (ZCClient* client : clients) ASSERT_NE(client, nullptr);
    EXPECT_EQ(scheme_requests(*sim), 1);
    EXPECT_EQ(sim->stats().logins_ok, kThreads);
    EXPECT_EQ(requests(*sim, 110, 0x42), kThreads);
    for (ZCClient* client : clients) {
        EXPECT_EQ(client->primary->scheme, clients[0]->primary->scheme);
        EXPECT_EQ(zc2_status(client), 0);
    }
    for (ZCClient* client : clients) zc2_close(client);
}

}  // namespace
