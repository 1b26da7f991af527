// The server as a whole: many clients, stop and drop with clients still
// connected, start failures, and hostile input.
#include <chrono>
#include <random>
#include <thread>

#include "sim_fixture.h"

using namespace simtest;
using rawc::Bytes;

namespace {

using Clock = std::chrono::steady_clock;

// 24 clients log in, alternately as two accounts, and each sends 25 time requests; the counters
// must reach 24 connections, 24 logins and 600 time requests.
TEST(SimServer, ServesManyClientsAtOnce) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    constexpr int kClients = 24, kRequests = 25;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            rawc::Client c(sim.port());
            if (c.login(i % 2 ? "sis" : "guest", i % 2 ? "deveruzer" : "") != 0) return;
            for (int r = 0; r < kRequests; ++r) {
                Bytes reply;
                if (!c.send_block(time_request()) || !c.read_message(reply) || reply != time_reply()) return;
            }
            ++good;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good, kClients);
    auto st = sim.server.stats();
    EXPECT_EQ(st.connections, kClients);
    EXPECT_EQ(st.logins_ok, kClients);
    EXPECT_EQ(st.time_requests, kClients * kRequests);
}

TEST(SimServer, StopIsPromptWithClientsInEveryState) {
    auto sim = std::make_unique<Sim>();
    ASSERT_TRUE(sim->started);
    uint16_t port = sim->port();
    // Each client is left in a different state, so stop has to close connections at every stage.
    rawc::Client greeted(port);  // greeting unread, no login
    auto idle = logged_in(port);
    auto stalled = logged_in(port);
    rawc::Client half(port);
    rawc::Block g;
    ASSERT_TRUE(half.read_block(g));
    ASSERT_TRUE(half.send_bytes({0, 0, 0, 100, 1, 2}));  // a block cut short
    zcsim::Faults f;
    f.stall = true;
    // With stall set, the server holds the next request instead of answering it, so the stalled
    // client's connection is busy with a request while stop runs.
    sim->server.set_faults(f);
    ASSERT_TRUE(stalled->send_block(time_request()));
    // Wait until the server has the stalled request in hand.
    for (int i = 0; i < 500 && sim->server.stats().requests.empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    auto t0 = Clock::now();
    sim->server.stop();
    // Stop must not wait for the stalled request to finish.
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    for (rawc::Client* c : {&greeted, idle.get(), stalled.get(), &half}) EXPECT_TRUE(c->closed_within(3000));
    rawc::Client late(port);
    // A new connection fails after stop because the listening socket has been closed.
    EXPECT_FALSE(late.connected()) << "the listener is closed";
    sim->server.stop();  // a second stop is harmless
    sim.reset();         // and so is the destructor after it
}

// Leaving the scope must stop the server and close the client's connection without an explicit
// stop.
TEST(SimServer, DestructorStopsWithClientsConnected) {
    std::unique_ptr<rawc::Client> c;
    auto t0 = Clock::now();
    {
        Sim sim;
        ASSERT_TRUE(sim.started);
        c = logged_in(sim.port());
    }
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    EXPECT_TRUE(c->closed_within(3000));
}

TEST(SimServer, DropConnectionsKeepsListening) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    auto a = logged_in(sim.port());
    auto b = logged_in(sim.port());
    sim.server.drop_connections();
    EXPECT_TRUE(a->closed_within(3000));
    EXPECT_TRUE(b->closed_within(3000));
    auto c = logged_in(sim.port());
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
    // The connection counter counts every connection ever accepted, so the two dropped clients are
    // still included.
    EXPECT_EQ(sim.server.stats().connections, 3);
}

TEST(SimServer, StartReportsErrno) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    zcsim::Config same;
    same.port = sim.port();
    zcsim::Server second(same);
    // A second server on a port already in use reports the errno from binding rather than a
    // generic failure.
    EXPECT_EQ(second.start(), EADDRINUSE);
    zcsim::Config bad;
    bad.bind = "not an address";
    zcsim::Server third(bad);
    EXPECT_EQ(third.start(), EINVAL);
    // Calling start on a server that is already running gives EALREADY.
    EXPECT_EQ(sim.server.start(), EALREADY);
}

// Hostile clients, before and after login: the server survives each and
// still serves a normal client afterwards.
TEST(SimServer, SurvivesHostileInput) {
    Sim sim;
    ASSERT_TRUE(sim.started);
    // A fixed seed makes every run send the same junk, so a failure can be reproduced.
    std::mt19937 rng(12345);
    auto random_bytes = [&](size_t n) {
        Bytes b(n);
        for (auto& x : b) x = static_cast<uint8_t>(rng());
        return b;
    };
    std::vector<Bytes> after_login = {
        {1, 3, 0, 4, 1, 2, 3, 4},                      // compression byte 3
        {1, 2, 0, 8, 0xF0, 0xFF, 0xFF, 1, 2, 3, 4, 5},  // broken LZ4 block
        {1, 1, 0, 6, 1, 2, 3, 4, 5, 6},                // broken LZ4 frame
        {1, 0, 0xFF, 0xFF, 1, 2},                      // length beyond what arrives
        {1, 0, 0, 6, 0x10, 0x20, 0x30, 0x40, 0, 110},  // head cut short
    };
    // 40 further blocks of 1 to 300 random bytes, each sent after a normal login.
    for (int i = 0; i < 40; ++i) after_login.push_back(random_bytes(1 + rng() % 300));
    for (const Bytes& junk : after_login) {
        auto c = logged_in(sim.port());
        c->send_bytes(junk);
        c->close();
    }
    // Random bytes sent before login, with each socket closed by the destructor at the end of its
    // loop pass.
    for (int i = 0; i < 40; ++i) {
        rawc::Client c(sim.port());
        c.send_bytes(random_bytes(1 + rng() % 300));
    }
    auto c = logged_in(sim.port());
    // After all the junk, a freshly logged-in client must still get a correct time reply.
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
}

}  // namespace
