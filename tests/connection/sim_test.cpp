// End to end over loopback: the library against the in-process simulator.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_handlers.h"
#include "zcapi4.h"

namespace {

using zcsim::Config;
using zcsim::Gateway;

constexpr uint8_t kEchoKind = 0x7D;  // a test command: n zero words back

// Reads `count` words and answers count zero words: big enough to compress.
zcsim::Outcome echo_zeros(zcsim::Context& ctx, const zcsim::Request& req, zcsim::Reply& reply) {
    // Requests over 100000 words are refused, so a bad count cannot make the simulator loop for
    // long. Every input word must be read, or the request counts as broken.
    if (req.count > 100000) return zcsim::Outcome::Refuse;
    for (uint32_t i = 0; i < req.count; ++i) {
        uint32_t w = 0;
        if (ctx.in.read_u32(w) != 0) return zcsim::Outcome::Broken;
    }
    // The reply carries the same count followed by that many zero words, so its size grows with
    // the request.
    reply.head(req.count);
    for (uint32_t i = 0; i < req.count; ++i) reply.u32(0);
    reply.end();
    return zcsim::Outcome::Reply;
}

// The echo handler is registered before start(), so it exists for the first connection. EXPECT
// rather than ASSERT, because this function returns a value.
std::unique_ptr<zcsim::Server> start_sim(Config config) {
    auto sim = std::make_unique<zcsim::Server>(std::move(config));
    sim->handlers().add(ZC_CMD_QUERY, kEchoKind, echo_zeros);
    EXPECT_EQ(sim->start(), 0);
    return sim;
}

// zc2_init returns nullptr when the connection or login fails, which the tests compare against.
ZCClient* connect(const zcsim::Server& sim, int options, const char* user = "sis",
                  const char* password = "deveruzer") {
    return zc2_init(options, "127.0.0.1", sim.port(), 1, user, password, nullptr, 0);
}

// The echo command through the shared policy: 0 or the failure code.
int echo(ZCClient* client, uint32_t count, uint8_t kind = kEchoKind) {
    // Runs the command steps in the order begin, head, body, send, reply_head, read, end. Each
    // body write is passed through track. Any step's nonzero code is returned at once.
    ZCCommand cmd(client->primary.get());
    int rc = cmd.begin();
    if (rc != 0) return rc;
    ZCRequestHead h;
    h.kind = kind;
    h.count = count;
    cmd.head(h);
    for (uint32_t i = 0; i < count; ++i) cmd.track(cmd.buffer().write_u32(0));
    if ((rc = cmd.send()) != 0) return rc;
    if ((rc = cmd.reply_head(count, nullptr)) != 0) return rc;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w = 0;
        // A read error or a nonzero word ends the exchange through fail(), which sets the returned
        // code.
        if (cmd.buffer().read_u32(w) != 0 || w != 0) return cmd.fail(nullptr);
    }
    return cmd.end(nullptr);
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The default simulator reports version 0x50001 and counts exactly one good login.
TEST(ConnSimLogin, AcceptedWithTheDefaultUser) {
    auto sim = start_sim(Config{});
    ZCClient* c = connect(*sim, 0x400);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zc2_status(c), 0);
    EXPECT_EQ(zc2_version(c), 0x50001);
    EXPECT_EQ(sim->stats().logins_ok, 1);
    zc2_close(c);
}

// The same wrong password fails with code 2 both through zc2_init (nullptr) and through
// ZCConnection::open, so the simulator counts two failed logins.
TEST(ConnSimLogin, WrongPasswordReturnsTheServersCode) {
    auto sim = start_sim(Config{});
    testing::internal::CaptureStderr();
    EXPECT_EQ(connect(*sim, 0x400, "sis", "wrong"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "login failed, error 2\n");
    auto conn = ZCConnection::create("127.0.0.1", 0x400, sim->port(), 1, "sis", "wrong");
    testing::internal::CaptureStderr();
    EXPECT_EQ(conn->open(), 2);
    // Only ends the capture; the text was already checked above.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(conn->state, -1);
    EXPECT_EQ(sim->stats().logins_failed, 2);
}

// The simulator stores each raw login record in order, refused ones included. The guest name is
// read up to the zero that follows it. The 20-byte name was cut to 16 bytes with no terminator, so
// it is read with an explicit length.
TEST(ConnSimLogin, EmptyPasswordAndLongUserAsTheServerSawThem) {
    auto sim = start_sim(Config{});
    ZCClient* guest = connect(*sim, 0x400, "guest", "");
    ASSERT_NE(guest, nullptr);
    zc2_close(guest);
    testing::internal::CaptureStderr();
    // The simulator refuses the unknown user with code 3, yet its record is still the second one
    // stored.
    EXPECT_EQ(connect(*sim, 0x400, "abcdefghijklmnopqrst", "pw"), nullptr);  // unknown user
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "login failed, error 3\n");
    auto stats = sim->stats();
    ASSERT_EQ(stats.login_records.size(), 2u);
    const auto& g = stats.login_records[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g[44])), "guest");
    EXPECT_EQ(g[60], 0);
    EXPECT_EQ(g[61], 0);
    for (int i = 62; i < 82; ++i) EXPECT_EQ(g[i], 0) << i;
    const auto& l = stats.login_records[1];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&l[44]), 16), "abcdefghijklmnop");
    EXPECT_EQ(l[60], 0);
    EXPECT_EQ(l[61], 20);
}

struct GreetingCase {
    uint32_t version;
    bool banner;
    bool hs;
    int level;
};

// A fresh simulator for each case. Width 8 follows hs and width 4 its absence, whatever the level;
// for example, 0x50001 without hs gives level 2 with 4-byte times.
TEST(ConnSimGreeting, BannerHsAndVersionDecideLevelAndTimeWidth) {
    const GreetingCase cases[] = {{0x40001, true, true, 1},
                                  {0x50001, true, true, 2},
                                  {0x50001, false, true, 0},
                                  {0x50001, true, false, 2},
                                  {0x30200, false, false, 0}};
    for (const GreetingCase& gc : cases) {
        Config cfg;
        cfg.server_version = gc.version;
        cfg.banner = gc.banner;
        cfg.hs = gc.hs;
        auto sim = start_sim(cfg);
        ZCClient* c = connect(*sim, 0x400);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(zc2_version(c), static_cast<int>(gc.version));
        EXPECT_EQ(zc2_get_protocol_level(c), gc.level);
        EXPECT_EQ(zc2_get_time_width(c), gc.hs ? 8 : 4);
        EXPECT_EQ(c->primary->banner_matched, gc.banner);
        zc2_close(c);
    }
}

// The server sends its reply compressed (its first block header says so)
// and the client's compressed requests reach it, in both LZ4 modes.
TEST(ConnSimCompression, Option0x10CompressesBothDirections) {
    // Each compression mode is paired with the version that gives the same protocol level, 0x40001
    // for 1 and 0x50001 for 2. The client buffer is expected to take that mode.
    for (int level : {1, 2}) {
        Config cfg;
        cfg.server_version = level == 1 ? 0x40001 : 0x50001;
        cfg.reply_compression = level;
        auto sim = start_sim(cfg);
        ZCClient* c = connect(*sim, 0x400 | 0x10);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->primary->buffer.compression(), level);

        ZCCommand cmd(c->primary.get());
        ASSERT_EQ(cmd.begin(), 0);
        ZCRequestHead h;
        h.kind = kEchoKind;
        h.count = 1000;
        cmd.head(h);
        for (int i = 0; i < 1000; ++i) cmd.track(cmd.buffer().write_u32(0));
        ASSERT_EQ(cmd.send(), 0);
        // wait_readable bounds the wait before the blocking recv. MSG_PEEK leaves the 4 header
        // bytes in place for reply_head, and MSG_WAITALL waits until all four have arrived.
        uint8_t header[4] = {};
        ASSERT_EQ(c->primary->endpoint.wait_readable(5000), 1);
        ASSERT_EQ(::recv(c->primary->endpoint.fd, header, 4, MSG_PEEK | MSG_WAITALL), 4);
        // Header byte 1 is expected to carry the compression mode of the reply block.
        EXPECT_EQ(header[1], level) << "reply block compression";
        ASSERT_EQ(cmd.reply_head(1000, nullptr), 0);
        for (int i = 0; i < 1000; ++i) {
            uint32_t w = 1;
            ASSERT_EQ(cmd.buffer().read_u32(w), 0);
            ASSERT_EQ(w, 0u);
        }
        EXPECT_EQ(cmd.end(nullptr), 0);
        // The set holds every mode the simulator saw in the client's blocks, so exactly {level}
        // means no block went uncompressed.
        EXPECT_EQ(sim->stats().compression_bytes_seen, std::set<int>{level});
        zc2_close(c);
    }
}

// Without option 0x10 the buffer mode is 0, and the simulator sees only mode 0 even for a
// 1000-word request.
TEST(ConnSimCompression, WithoutTheOptionNothingIsCompressed) {
    auto sim = start_sim(Config{});
    ZCClient* c = connect(*sim, 0x400);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->primary->buffer.compression(), 0);
    EXPECT_EQ(echo(c, 1000), 0);
    EXPECT_EQ(sim->stats().compression_bytes_seen, std::set<int>{0});
    zc2_close(c);
}

// Through an iso gateway the options alone set the width: only 0x40 by itself gives 4 bytes, as in
// the creation test.
TEST(ConnSimOptions, TimeWidthOptionsHoldOnGatewayConnections) {
    struct {
        int options;
        int width;
    } cases[] = {{0x00, 8}, {0x40, 4}, {0x80, 8}, {0xC0, 8}};
    Config cfg;
    cfg.gateway = Gateway::Iso;
    auto sim = start_sim(cfg);
    for (const auto& tc : cases) {
        ZCClient* c = connect(*sim, 0x1 | 0x20 | tc.options);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(zc2_get_time_width(c), tc.width) << tc.options;
        zc2_close(c);
    }
}

// Stopping the simulator keeps its port number while connects to it are refused. Option 0x100
// prints the host, port and errno, and zc2_init returns nullptr.
TEST(ConnSimOptions, TraceOptionPrintsConnectFailures) {
    auto sim = start_sim(Config{});
    int port = sim->port();
    sim->stop();
    testing::internal::CaptureStderr();
    EXPECT_EQ(zc2_init(0x100 | 0x400, "127.0.0.1", port, 1, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "connect: 127.0.0.1, port: " + std::to_string(port) + ", error: " +
                  std::to_string(ECONNREFUSED) + "\n");
}

struct GatewayCase {
    Gateway gateway;
    int handshake;
    int mode;
};

// Options 0 make the client find the gateway by itself. Each gateway sets its own handshake value
// and buffer mode, the version stays at 0x30000, and only Wall is handled on one connection, while
// the other two take two.
TEST(ConnSimGateway, IsoWallAndTheSecondWallExchange) {
    const GatewayCase cases[] = {{Gateway::Iso, 0x100, 1},
                                 {Gateway::Wall, 0x2FF, 2},
                                 {Gateway::WallSecond, 0x201, 2}};
    for (const GatewayCase& gc : cases) {
        Config cfg;
        cfg.gateway = gc.gateway;
        auto sim = start_sim(cfg);
        // Without option 0x1 the iso gateway is found by its silence.
        ZCClient* c = connect(*sim, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->primary->handshake, gc.handshake);
        EXPECT_EQ(c->primary->buffer.protocol_mode(), gc.mode);
        EXPECT_EQ(zc2_version(c), 0x30000);
        EXPECT_EQ(sim->stats().connections, gc.gateway == Gateway::Wall ? 1 : 2);
        zc2_close(c);
    }
}

// The 0.45 lower bound allows timer slack under the 500 ms in the test name; 5 s bounds the whole
// attempt. A silent server ends with the iso handshake 0x100.
TEST(ConnSimGateway, SilentServerIsHandledAsIsoAfter500ms) {
    Config cfg;
    cfg.faults.silent = true;
    auto sim = start_sim(cfg);
    auto t0 = std::chrono::steady_clock::now();
    ZCClient* c = connect(*sim, 0x400);
    double took = seconds_since(t0);
    ASSERT_NE(c, nullptr);
    EXPECT_GE(took, 0.45);
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(c->primary->handshake, 0x100);
    // The low two option bits change only on the primary connection (to 1), not on the client.
    EXPECT_EQ(c->options & 3, 0);  // the client keeps the options zc2_init got
    EXPECT_EQ(c->primary->options & 3, 1u);
    zc2_close(c);
}

// Polls up to 500 × 10 ms = 5 s for the dropped connection to show status -1.
TEST(ConnSimReconnect, TryConnectAfterTheServerDroppedTheConnection) {
    auto sim = start_sim(Config{});
    ZCClient* c = connect(*sim, 0x400);
    ASSERT_NE(c, nullptr);
    sim->drop_connections();
    for (int i = 0; i < 500 && zc2_status(c) == 0; ++i) usleep(10000);
    ASSERT_EQ(zc2_status(c), -1);
    int64_t before = sim->stats().time_requests;
    int t = 0;
    // On a broken connection the call returns -98 without sending, so the simulator's
    // time_requests count is unchanged.
    EXPECT_EQ(zc2_get_system_time(c, &t), -98);
    EXPECT_EQ(sim->stats().time_requests, before);  // nothing was sent
    EXPECT_EQ(zc2_try_connect(c), 0);
    EXPECT_EQ(zc2_get_system_time(c, &t), 0);
    // The second connection is the one zc2_try_connect opened.
    EXPECT_EQ(sim->stats().connections, 2);
    zc2_close(c);
}

struct FaultCase {
    const char* name;
    zcsim::Faults faults;
    int rc;
};

// Returns Faults with only the flag named by the member pointer set to true.
zcsim::Faults fault(bool zcsim::Faults::*flag) {
    zcsim::Faults f;
    f.*flag = true;
    return f;
}

TEST(ConnSimFaults, EachFailureLeavesTheConnectionBroken) {
    zcsim::Faults cut;
    cut.close_after_bytes = 10;
    const FaultCase cases[] = {
        {"error reply", fault(&zcsim::Faults::error_reply), -10},
        {"wrong magic", fault(&zcsim::Faults::wrong_magic), -97},
        {"wrong count", fault(&zcsim::Faults::wrong_count), -97},
        {"wrong end", fault(&zcsim::Faults::wrong_end), -97},
        {"bad compression", fault(&zcsim::Faults::bad_compression), -97},
        {"closed mid-reply", cut, -97},
        {"stalled", fault(&zcsim::Faults::stall), -97},
    };
    auto sim = start_sim(Config{});
    for (const FaultCase& fc : cases) {
        // Clears faults before connecting and the first echo, so login and the first exchange
        // succeed, and the failure that follows comes from fc.faults alone.
        sim->set_faults(zcsim::Faults{});
        ZCClient* c = connect(*sim, 0x400);
        ASSERT_NE(c, nullptr) << fc.name;
        ASSERT_EQ(echo(c, 3), 0) << fc.name;
        sim->set_faults(fc.faults);
        auto t0 = std::chrono::steady_clock::now();
        // An error reply gives -10 and every other fault gives -97. Either way the connection is
        // closed (state -1, fd below 0, status -1), and even the stalled case finishes under 5 s.
        EXPECT_EQ(echo(c, 3), fc.rc) << fc.name;
        EXPECT_LT(seconds_since(t0), 5.0) << fc.name;
        EXPECT_EQ(c->primary->state, -1) << fc.name;
        EXPECT_LT(c->primary->endpoint.fd, 0) << fc.name;
        EXPECT_EQ(zc2_status(c), -1) << fc.name;
        zc2_close(c);
    }
}

// Kind 0x6E has no handler, so the simulator refuses it. The client returns -10 and drops the
// connection, and zc2_try_connect brings back a working one.
TEST(ConnSimFaults, UnknownCommandIsRefusedWithMinus10) {
    auto sim = start_sim(Config{});
    ZCClient* c = connect(*sim, 0x400);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(echo(c, 2, 0x6E), -10);
    EXPECT_EQ(c->primary->state, -1);
    EXPECT_EQ(zc2_try_connect(c), 0);
    EXPECT_EQ(echo(c, 2), 0);
    zc2_close(c);
}

TEST(ConnSimFaults, SystemTimeWithWrongEndPrintsItsLine) {
    auto sim = start_sim(Config{});
    ZCClient* c = connect(*sim, 0x400);
    ASSERT_NE(c, nullptr);
    // A wrong reply end on the system time request gives -97 and a line that names the call.
    sim->set_faults(fault(&zcsim::Faults::wrong_end));
    int t = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(zc2_get_system_time(c, &t), -97);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "get_system_time: read end error\n");
    EXPECT_EQ(c->primary->state, -1);
    zc2_close(c);
}

// A refusal ends where its magic ends: the system time and the scheme load
// fail at once (with their own codes and lines) instead of waiting out the
// I/O timeout for words the reply never has.
TEST(ConnSimFaults, ErrorReplyEndsTheExchangeAtOnce) {
    // kTimeout goes to zc2_init. A finish under half of it shows that no read waited the timeout
    // out.
    constexpr int kTimeout = 20;  // seconds; a wait for it would show
    // Both versions are tested; ThreeForms shows them sending the time request as kinds 0x44 and
    // 0.
    for (uint32_t version : {0x30200u, 0x30100u}) {
        SCOPED_TRACE(version);
        Config cfg;
        cfg.server_version = version;
        auto sim = start_sim(cfg);
        ZCClient* c = zc2_init(0x400, "127.0.0.1", sim->port(), kTimeout, "sis", "deveruzer",
                               nullptr, 0);
        ASSERT_NE(c, nullptr);
        sim->set_faults(fault(&zcsim::Faults::error_reply));
        int t = 0;
        auto t0 = std::chrono::steady_clock::now();
        testing::internal::CaptureStderr();
        EXPECT_EQ(zc2_get_system_time(c, &t), -97);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "get_system_time: read end error\n");
        EXPECT_LT(seconds_since(t0), kTimeout / 2.0);
        EXPECT_EQ(c->primary->state, -1);
        sim->set_faults(zcsim::Faults{});
        EXPECT_EQ(zc2_try_connect(c), 0);
        EXPECT_EQ(zc2_get_system_time(c, &t), 0);
        zc2_close(c);
    }
    // A simulator that refuses from the start makes zc2_init with options 0 fail with "load scheme
    // error", and it fails fast as well.
    Config refusing;
    refusing.faults.error_reply = true;
    auto sim = start_sim(refusing);
    auto t0 = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    EXPECT_EQ(zc2_init(0, "127.0.0.1", sim->port(), kTimeout, "sis", "deveruzer", nullptr, 0),
              nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "load scheme error\n");
    EXPECT_LT(seconds_since(t0), kTimeout / 2.0);
}

struct TimeCase {
    const char* name;
    uint32_t version;
    Gateway gateway;
    uint8_t kind;
    int64_t lowest;  // the time read lies in [lowest, lowest + 2]
};

// The set clock is read back within 2 s of slack for elapsed time. Each form must reach the
// simulator exactly once, counted under command 110 with its own kind.
TEST(ConnSimSystemTime, ThreeForms) {
    const int64_t clock = 1700000000;
    const TimeCase cases[] = {
        {"kind 0x44", 0x30200, Gateway::None, 0x44, clock},
        {"kind word 0", 0x30100, Gateway::None, 0x00, clock},
        {"wall gateway", 0x50001, Gateway::Wall, 0x45, clock},
        {"second wall exchange", 0x50001, Gateway::WallSecond, 0x45, clock},
        // An iso gateway's marker byte is 0x00, so its bits all read 0.
        {"iso gateway", 0x50001, Gateway::Iso, 0x45, 0},
    };
    for (const TimeCase& tc : cases) {
        Config cfg;
        cfg.server_version = tc.version;
        cfg.gateway = tc.gateway;
        auto sim = start_sim(cfg);
        sim->set_clock(clock);
        // The iso gateway is chosen with option 0x1; the other cases pass 0x400.
        ZCClient* c = connect(*sim, tc.gateway == Gateway::Iso ? 0x1 : 0x400);
        ASSERT_NE(c, nullptr) << tc.name;
        int t = 0;
        EXPECT_EQ(zc2_get_system_time(c, &t), 0) << tc.name;
        EXPECT_GE(t, tc.lowest) << tc.name;
        EXPECT_LE(t, tc.lowest + 2) << tc.name;
        EXPECT_EQ(zc2_status(c), 0) << tc.name;
        auto stats = sim->stats();
        // The extra parentheses keep the comma inside the braces from splitting the macro
        // arguments.
        EXPECT_EQ((stats.requests[{110u, tc.kind}]), 1) << tc.name;
        zc2_close(c);
    }
}

}  // namespace
