// Subscriptions against the simulator: a snapshot and pushed changes,
// control changes, points added and removed, the reconnect cycle with its
// notices, a server error that ends the stream, and closing.
#include <chrono>
#include <cstring>

#include "async_fixture.h"
#include "sim/raw_client.h"

namespace asynctest {
namespace {

// A control write (command 120, flags 0x0800) of one R8 value, sent by
// hand: the control calls are not this test's subject.
void control_write(uint16_t port, int id, double v) {
    // Logs in on a separate raw connection, so the subscription sees the write only through its
    // push.
    rawc::Client c(port);
    ASSERT_EQ(c.login("sis", "deveruzer"), 0);
    // Item layout: a type byte, the 32-bit id, the time's double bits with the high word first, a
    // 16-bit status of 0, then the value's bits with the high word first.
    rawc::Bytes items = {4};  // value type R8
    rawc::put32(items, static_cast<uint32_t>(id));
    uint64_t bits = 0;
    const double t = kClock;
    // memcpy copies the double's bit pattern into an integer, which is then split into two 32-bit
    // words.
    std::memcpy(&bits, &t, 8);
    rawc::put32(items, static_cast<uint32_t>(bits >> 32));
    rawc::put32(items, static_cast<uint32_t>(bits));
    rawc::put16(items, 0);
    std::memcpy(&bits, &v, 8);
    rawc::put32(items, static_cast<uint32_t>(bits >> 32));
    rawc::put32(items, static_cast<uint32_t>(bits));
    ASSERT_TRUE(c.send_block(rawc::command(120, 0x23000000, static_cast<uint16_t>(id >> 21), 0x0800, 1, items)));
    rawc::Bytes reply;
    ASSERT_TRUE(c.read_message(reply));
    // The reply must be exactly 20 bytes, and the point's result at offset 12 must be 0.
    ASSERT_EQ(reply.size(), 20u);
    EXPECT_EQ(rawc::get32(reply, 12), 0u) << "the point's result";
}

TEST_F(AsyncSim, SnapshotThenEveryWritePushesTheChangedRow) {
    const int drum = id_of(kDrum), steam = id_of(kSteam);
    int error = 0;
    // The request lists drum before steam and asks for a snapshot, so the first event must hold
    // both rows in that order.
    ZCAsync* a = zc2_open_async(client, request({drum, steam}, true), Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr) << error;
    ASSERT_TRUE(rec.wait([](const std::vector<Event>& ev) { return !ev.empty(); }));
    const Event snapshot = rec.events()[0];
    EXPECT_EQ(snapshot.errnum, 0);
    ASSERT_EQ(snapshot.rows.size(), 2u);
    EXPECT_EQ(snapshot.rows[0].first, drum);
    EXPECT_EQ(snapshot.rows[1].first, steam);

    for (double v : {42.5, 43.25, -7.0}) {
        // The count taken before writing makes wait_for skip the snapshot and earlier pushes; e.g.
        // after the snapshot and one push, before is 2.
        const size_t before = rec.size();
        write(steam, v);
        const int at = rec.wait_for(before, row_of(steam, v));
        ASSERT_GE(at, 0) << "no push of " << v;
        // Only the changed point comes.
        EXPECT_EQ(rec.events()[at].rows.size(), 1u);
    }
    zc2_close_async(a);
}

TEST_F(AsyncSim, WithoutSnapshotOnlyChangesArrive) {
    const int steam = id_of(kSteam);
    int error = 0;
    ZCAsync* a = zc2_open_async(client, request({steam}, false), Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr);
    // Without a snapshot nothing arrives to wait on, so the simulator's statistics show when the
    // subscription is in effect before the write.
    ASSERT_TRUE(taken(1));
    write(steam, 5.5);
    ASSERT_GE(rec.wait_for(0, row_of(steam, 5.5)), 0);
    EXPECT_EQ(rec.events()[0].rows.size(), 1u) << "the first event is the change, not a snapshot";
    zc2_close_async(a);
}

TEST_F(AsyncSim, AddedPointsArriveAndRemovedOnesStop) {
    const int drum = id_of(kDrum), steam = id_of(kSteam);
    int error = 0;
    ZCAsync* a = zc2_open_async(client, request({drum}, false), Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr);
    int64_t add[] = {steam};
    // A last argument of 1 adds the ids, and the later call with 0 removes them. taken(2) counts
    // the add as a second request.
    ASSERT_EQ(zc2_async_subscribe(a, 1, add, 1), 0);
    ASSERT_TRUE(taken(2));
    write(steam, 11.5);
    ASSERT_GE(rec.wait_for(0, row_of(steam, 11.5)), 0);

    ASSERT_EQ(zc2_async_subscribe(a, 1, add, 0), 0);
    ASSERT_TRUE(taken(3));
    // A write to the removed point, then one to the kept point: once the
    // second arrives the first would have been pushed before it.
    write(steam, 12.5);
    const size_t before = rec.size();
    write(drum, 3.5);
    ASSERT_GE(rec.wait_for(before, row_of(drum, 3.5)), 0);
    // Any event carrying steam at 12.5 fails the test, even one that came before the drum push.
    for (const Event& e : rec.events()) EXPECT_FALSE(row_of(steam, 12.5)(e));
    zc2_close_async(a);
}

TEST_F(AsyncSim, ControlSubscriptionPushesControlWritesOnly) {
    const int steam = id_of(kSteam);
    int error = 0;
    // The snapshot event comes first, so the search for the control change starts at index 1.
    ZCAsync* a = zc2_ctrl_subcribe(client, 1, &steam, Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr) << error;
    ASSERT_TRUE(rec.wait([](const std::vector<Event>& ev) { return !ev.empty(); })) << "snapshot";
    write(steam, 1.5);  // a plain write: no control change
    control_write(sim->port(), steam, 2.5);
    ASSERT_GE(rec.wait_for(1, row_of(steam, 2.5)), 0);
    // The plain write at 1.5 must never appear, because only control writes are pushed.
    for (const Event& e : rec.events()) EXPECT_FALSE(row_of(steam, 1.5)(e));
    zc2_close_async(a);
}

TEST_F(AsyncSim, SurvivesTheServerGoingAwayAndComingBack) {
    const int drum = id_of(kDrum), steam = id_of(kSteam);
    int error = 0;
    ZCAsync* a = zc2_open_async(client, request({drum}, true), Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(rec.wait([](const std::vector<Event>& ev) { return !ev.empty(); }));
    int64_t add[] = {steam}, remove[] = {drum};
    ASSERT_EQ(zc2_async_subscribe(a, 1, add, 1), 0);

    const uint16_t port = sim->port();
    sim->stop();
    // Stopping the simulator drops the subscription's connection, and the -97 notice follows.
    const int lost = rec.wait_for(0, notice(ZC_ERR_COMM));
    ASSERT_GE(lost, 0) << "no -97 notice";
    // Removed while the connection is down: the re-send leaves it out.
    EXPECT_NE(zc2_async_subscribe(a, 1, remove, 0), 0) << "nothing can be sent while down";
    start_sim(port);
    // The search starts at the lost notice, so the -90 notice must come after it.
    const int resumed = rec.wait_for(static_cast<size_t>(lost), notice(ZC_ERR_RECONNECTED));
    ASSERT_GT(resumed, lost) << "no -90 notice";
    // The restarted simulator must take the re-sent request before any writes are made.
    ASSERT_TRUE(taken(1)) << "the re-sent request";

    // The client's connection died with the old simulator, so a fresh one is connected for the
    // writes.
    zc2_close(client);
    client = connect();
    ASSERT_NE(client, nullptr);
    write(drum, 8.5);
    write(steam, 9.5);
    // Once steam's 9.5 arrives, drum's earlier write at 8.5 would already have been pushed if drum
    // were still subscribed.
    ASSERT_GE(rec.wait_for(static_cast<size_t>(resumed), row_of(steam, 9.5)), 0);
    for (size_t i = static_cast<size_t>(resumed); i < rec.size(); ++i)
        EXPECT_FALSE(row_of(drum, 8.5)(rec.events()[i])) << "a removed point came back";
    zc2_close_async(a);
}

TEST_F(AsyncSim, AServerErrorIsHandedOverAndEndsTheStream) {
    service_t* m = request({1}, true);
    // Replacing Table with a name the simulator does not serve makes the server answer with an
    // error.
    zc2_set_option(m, "Table", "NoSuchTable");
    int error = 0;
    testing::internal::CaptureStdout();
    ZCAsync* a = zc2_open_async(client, m, Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr);
    // Any nonzero errnum counts as the handed-over error.
    ASSERT_GE(rec.wait_for(0, [](const Event& e) { return e.errnum != 0; }), 0);
    zc2_close_async(a);
    const std::string out = testing::internal::GetCapturedStdout();
    // The printed server error must read -10.
    EXPECT_NE(out.find("response error -10\n"), std::string::npos) << out;
}

TEST_F(AsyncSim, ClosingWhileBlockedInAReadReturnsPromptly) {
    const int steam = id_of(kSteam);
    int error = 0;
    // With no snapshot and no writes nothing ever arrives, so the thread stays blocked in its
    // read.
    ZCAsync* a = zc2_open_async(client, request({steam}, false), Recorder::callback, &rec, &error);
    ASSERT_NE(a, nullptr);
    // Nothing changes: the thread sits in its read (blocking socket).
    const auto t0 = std::chrono::steady_clock::now();
    zc2_close_async(a);
    const auto took = std::chrono::steady_clock::now() - t0;
    // Loose bound: the read must not be waited out.
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(rec.size(), 0u) << "closing calls no callback";
}

TEST_F(AsyncSim, NullArgumentsAndAClientThatIsNotConnected) {
    int error = 12345;
    service_t* m = request({1}, false);
    // A null client, a null callback or a null error pointer is each refused without error being
    // written, so the sentinel survives all three calls.
    EXPECT_EQ(zc2_open_async(nullptr, m, Recorder::callback, &rec, &error), nullptr);
    EXPECT_EQ(zc2_open_async(client, m, nullptr, &rec, &error), nullptr);
    EXPECT_EQ(zc2_open_async(client, m, Recorder::callback, &rec, nullptr), nullptr);
    EXPECT_EQ(error, 12345);
    sim->stop();
    // With the simulator stopped the reconnect attempt fails, and opening then reports
    // ZC_ERR_NOT_CONNECTED.
    EXPECT_NE(zc2_try_connect(client), 0);
    EXPECT_EQ(zc2_open_async(client, m, Recorder::callback, &rec, &error), nullptr);
    EXPECT_EQ(error, ZC_ERR_NOT_CONNECTED);
    zc2_free_request(m);  // still the caller's
    EXPECT_EQ(zc2_async_subscribe(nullptr, 0, nullptr, 1), ZC_ERR_INVALID);
    EXPECT_EQ(zc2_async_subscribe_tags(nullptr, 0, nullptr, 1), ZC_ERR_INVALID);
    // Closing a null handle must simply return.
    zc2_close_async(nullptr);
    // A count of 0 with a null id list is refused.
    EXPECT_EQ(zc2_ctrl_subcribe(client, 0, nullptr, Recorder::callback, &rec, &error), nullptr);
}

}  // namespace
}  // namespace asynctest
