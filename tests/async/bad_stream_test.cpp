// Subscription streams that misbehave, from a scripted server: a malformed
// response, counts far beyond the caps, and a response that never ends. The
// callback gets the -97 notice, the thread reconnects (-90) and nothing
// leaks (the leak checker of the sanitizer build watches the rest).
#include <gtest/gtest.h>

#include "async_fixture.h"
#include "support/scripted_peer.h"
#include "support/scripted_session.h"

namespace asynctest {
namespace {

struct BadCase {
    const char* what;
    Bytes payload;     // the response sent after the request
    bool endless;      // then keep sending blocks of filler without an end
};

Bytes str_key(const char* k) {
    Bytes b{static_cast<uint8_t>(0xa0 | std::strlen(k))};
    b.insert(b.end(), k, k + std::strlen(k));
    return b;
}

std::vector<BadCase> bad_cases() {
    Bytes errno_then_bad = concat({{0x81}, str_key("Errno"), {0xc1}});
    Bytes huge_map = {0xdf, 0xff, 0xff, 0xff, 0xff};
    Bytes huge_columns = concat({{0x81}, str_key("Columns"), {0xdd, 0x7f, 0xff, 0xff, 0xff}});
    Bytes huge_rows = concat({{0x82}, str_key("Columns"), {0x91, 0x82}, str_key("Name"), str_key("AV"),
                              str_key("Type"), {0x07}, str_key("Errno"), {0x00},
                              {0xdd, 0x7f, 0xff, 0xff, 0xff}});
    Bytes long_text = concat({{0x81}, str_key("Error"), {0xdb, 0x7f, 0xff, 0xff, 0x00}});
    return {{"malformed byte", errno_then_bad, false},
            {"map of 2^32-1 pairs", huge_map, false},
            {"2^31 columns", huge_columns, false},
            {"2^31 rows announced", huge_rows, false},
            {"text longer than what comes", long_text, true}};
}

// Logs the primary in and leaves; the subscription's connection gets the
// request and `bad`; its reconnect is logged in and held until the client
// goes.
std::vector<ScriptedPeer::Script> scripts(const BadCase& bad) {
    auto primary = [](PeerConn& p) { serve_login(p); };
    auto misbehave = [bad](PeerConn& p) {
        serve_login(p);
        recv_message(p);
        if (!bad.endless) {
            p.send(framed_message(bad.payload));
        } else {
            p.send(block(bad.payload, 0));
            const Bytes filler(60000, 'x');
            // Each block waits for the client's read; a client that gave up
            // closes and the sends fail.
            for (int i = 0; i < 40; ++i) p.send(block(filler, 0));
        }
        p.wait_eof();
    };
    auto resumed = [](PeerConn& p) {
        serve_login(p);
        recv_message(p);
        p.wait_eof();
    };
    return {primary, misbehave, resumed};
}

class BadStream : public ::testing::TestWithParam<BadCase> {
protected:
    void SetUp() override {
        zc::AsyncTiming fast;
        fast.retry_sleep_ms = 10;
        fast.retry_countdown = 1;
        fast.response_cap = 1 << 20;  // the endless text passes it after about 17 blocks
        zc::set_async_timing_for_tests(fast);
    }
    void TearDown() override { zc::set_async_timing_for_tests(zc::AsyncTiming{}); }
};

TEST_P(BadStream, NoticeReconnectAndNoLeak) {
    ScriptedPeer peer(scripts(GetParam()));
    ZCClient* client = zc2_init(0x400, "127.0.0.1", peer.port(), 5, "sis", "deveruzer", nullptr, 0);
    ASSERT_NE(client, nullptr);
    Recorder rec;
    service_t* m = zc2_new_request();
    zc2_set_option(m, "Table", "Realtime");
    int error = 0;
    testing::internal::CaptureStdout();
    ZCAsync* a = zc2_open_async(client, m, Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr) << error;
    const int lost = rec.wait_for(0, notice(ZC_ERR_COMM));
    EXPECT_EQ(lost, 0) << "the -97 notice comes first";
    EXPECT_GT(rec.wait_for(static_cast<size_t>(std::max(lost, 0)), notice(ZC_ERR_RECONNECTED)), lost);
    zc2_close_async(a);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("get response error "), std::string::npos) << out;
    EXPECT_NE(out.find("connect to 127.0.0.1 success\n"), std::string::npos) << out;
    zc2_close(client);
    peer.join();
}

INSTANTIATE_TEST_SUITE_P(Streams, BadStream, ::testing::ValuesIn(bad_cases()),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace asynctest
