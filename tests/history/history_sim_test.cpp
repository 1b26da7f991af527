// History end to end: the library against the in-process simulator, every
// mode checked against values computed here from the points' signal
// definitions (expected_history.h), in both reply forms and both time
// formats; chunked answers, written records, snapshots, statistics, the top
// read's paging, zc2_raw_to_span, refusals and the simulator's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "commands/zc_result.h"
#include "expected_history.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_history.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

using expect::Rec;

// Every range in these tests starts here, and expected grids and aligned ends are counted as
// offsets from it, as in kBegin + 3570 below.
constexpr double kBegin = 1700000000;  // a multiple of every period used here

// A plant point as the tests see it: the id used in by-id calls, the type handed to the
// expected-value helpers and the signal definition they compute from. When the plant lacks the
// point, id and type stay 0.
struct Point {
    const char* name;
    int32_t id = 0;
    int type = 0;
    expect::SignalDef signal;
};

class HistorySim {
public:
    HistorySim(uint32_t version, bool hs) : server_(config(version, hs)) {
        // A failed start leaves client null, so ready() is false and every test stops at its
        // ASSERT_TRUE(sim.ready()) before using the client.
        started_ = server_.start() == 0;
        if (started_)
            client = zc2_init(0x400, "127.0.0.1", server_.port(), 5, "sis", "deveruzer", nullptr, 0);
    }
    ~HistorySim() {
        // The client is closed while the server still runs; only then is the server stopped.
        zc2_close(client);
        server_.stop();
    }
    bool ready() const { return started_ && client != nullptr; }
    zcsim::Server& server() { return server_; }
    // Direct access to the simulator's record store, used to change a point's record period or to
    // write records before a read.
    zcsim::HistoryStore& store() { return *server_.history(); }

    // The plant's point: id, type and signal definition (the definition only;
    // its values are computed by the test).
    Point point(const char* name) {
        Point p;
        p.name = name;
        auto obj = server_.plant()->find_by_name(name);
        EXPECT_TRUE(obj && obj->signal) << name;
        // Returns early so a missing point leaves id 0 and an empty signal; the EXPECT above has
        // already failed the test.
        if (!obj || !obj->signal) return p;
        p.id = obj->id;
        p.type = obj->kind - 32;
        p.signal.kind = obj->signal->kind;
        p.signal.params = obj->signal->params;
        const std::string& k = p.signal.kind;
        EXPECT_TRUE(k == "sine" || k == "ramp" || k == "square" || k == "constant")
            << name << ": the expected values are computed for sine, ramp, square and constant";
        return p;
    }
    // Counts the requests of command 110 with the given kind that the server has seen so far, and
    // a kind never seen gives 0. The count builds up over the server's life, so a test that wants
    // one read's requests takes a difference.
    int requests(uint8_t kind) {
        auto all = server_.stats().requests;
        auto it = all.find({110u, kind});
        return it == all.end() ? 0 : it->second;
    }

    ZCClient* client = nullptr;

private:
    // Only the version and the time width (hs) are set here; everything else keeps the simulator's
    // defaults.
    static zcsim::Config config(uint32_t version, bool hs) {
        zcsim::Config c;
        c.server_version = version;
        c.hs = hs;
        return c;
    }
    zcsim::Server server_;
    bool started_ = false;
};

// The four points read together by the mode tests. point() expects each one to carry a sine, ramp,
// square or constant signal.
const char* const kPointNames[] = {"UNIT1.BOILER.DRUM_LVL", "UNIT1.BOILER.STEAM_P",
                                   "UNIT1.BOILER.FEED_PUMP_A", "UNIT1.BOILER.BURNERS"};

// Drains a result through the fetch cursor until it stops returning 1, so a refused or empty
// result gives an empty vector. The short status is widened through uint16_t, so a set top bit
// such as 0x8000 compares as the unsigned status in Rec.
std::vector<Rec> fetch_all(ZCResult* r) {
    std::vector<Rec> out;
    double t = 0, v = 0;
    short s = 0;
    while (zc2_fetch_timed_value(r, &t, &s, &v) == 1) out.push_back({t, static_cast<uint16_t>(s), v});
    return out;
}

// Times and statuses must match exactly. Values may differ by 1e-6 relative, never less than 1e-6
// absolute: a wanted 5000 allows 0.005 and a wanted 0.2 allows 1e-6. A size mismatch ends the
// comparison at once.
void expect_same(const std::vector<Rec>& got, const std::vector<Rec>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].time, want[i].time) << what << " #" << i;
        EXPECT_EQ(got[i].status, want[i].status) << what << " #" << i;
        EXPECT_NEAR(got[i].value, want[i].value, 1e-6 * std::max(1.0, std::fabs(want[i].value)))
            << what << " #" << i;
    }
}

// The reply form and time width under test: versions from 0x30200 on get tagged replies and older
// ones point by point, while hs selects 8-byte over 4-byte times.
struct Branch {
    uint32_t version;
    bool hs;
};

class HistorySimModes : public ::testing::TestWithParam<Branch> {};

// Every mode for four point types at once, against the signal definitions.
TEST_P(HistorySimModes, EveryModeMatchesTheSignalDefinition) {
    HistorySim sim(GetParam().version, GetParam().hs);
    ASSERT_TRUE(sim.ready());
    // The expected values assume 10 s between records for any point whose period the test has not
    // changed. The 70 s interval does not divide 3600, which is why the aligned end differs from
    // end.
    const double period = 10, end = kBegin + 3600, interval = 70;
    const double aligned = kBegin + 3570;  // 3600 is 30 s past the 70 s grid
    std::vector<Point> points;
    std::vector<int> ids;
    for (const char* name : kPointNames) {
        points.push_back(sim.point(name));
        ids.push_back(points.back().id);
    }
    // Mode 15 is checked in its own test with statistics records. Mode 3 is left out because it
    // has no records, as the refusal test shows.
    for (int mode : {0, 1, 2, 4, 8, 9, 10, 11, 12, 13, 14}) {
        std::vector<int> modes(points.size(), mode);
        std::vector<ZCResult*> results(points.size());
        // Each error slot starts at -5, so a slot the call never writes fails the ASSERT_EQ
        // against 0 below.
        std::vector<int> errors(points.size(), -5);
        ASSERT_EQ(zc2_get_history_byid(sim.client, static_cast<int>(points.size()), ids.data(),
                                       modes.data(), kBegin, end, static_cast<int>(interval),
                                       results.data(), errors.data()),
                  0);
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            const std::string what = std::string(p.name) + " mode " + std::to_string(mode);
            ASSERT_EQ(errors[i], 0) << what;
            // The result keeps the aligned end, not the end passed in.
            EXPECT_EQ(results[i]->end, aligned);
            // The expected series runs from 100 s before the range to 100 s after the aligned end;
            // each expected-value helper picks the records its mode needs from it.
            auto all = expect::generated(p.signal, p.type, period, kBegin - 100, aligned + 100);
            std::vector<Rec> want;
            // Modes 0 and 4 both expect the raw records inside [kBegin, aligned]. Mode 1 expects
            // the typed span, mode 2 the plot, and every other listed mode a reduction by its mode
            // number.
            if (mode == 0 || mode == 4) want = expect::raw(all, kBegin, aligned);
            else if (mode == 1) want = expect::span(all, p.type, kBegin, aligned, interval);
            else if (mode == 2) want = expect::plot(all, kBegin, aligned, interval);
            else want = expect::reduce(all, mode, kBegin, aligned, interval);
            expect_same(fetch_all(results[i]), want, what);
            zc2_free_result(results[i]);
        }
    }
}

// Mode 15 answers with statistics records, one per 600 s interval of the hour, read through
// zc2_fetch_stat_value instead of the timed-value cursor. The row count must equal the expected
// record count before any record is fetched.
TEST_P(HistorySimModes, StatModeGivesOneStatisticsRecordPerInterval) {
    HistorySim sim(GetParam().version, GetParam().hs);
    ASSERT_TRUE(sim.ready());
    for (const char* name : kPointNames) {
        Point p = sim.point(name);
        const int ids[] = {p.id};
        const int modes[] = {15};
        ZCResult* results[1] = {};
        int errors[1] = {-5};
        ASSERT_EQ(zc2_get_history_byid(sim.client, 1, ids, modes, kBegin, kBegin + 3600, 600,
                                       results, errors),
                  0);
        ASSERT_EQ(errors[0], 0);
        auto all = expect::generated(p.signal, p.type, 10, kBegin - 100, kBegin + 3700);
        auto want = expect::stat(all, kBegin, kBegin + 3600, 600);
        ASSERT_EQ(zc2_num_rows(results[0]), static_cast<int>(want.size())) << name;
        for (const expect::Stat& w : want) {
            ZCStatValue got{};
            ASSERT_EQ(zc2_fetch_stat_value(results[0], &got), 1);
            EXPECT_EQ(got.time, w.time) << name;
            EXPECT_EQ(got.status, w.status);
            EXPECT_NEAR(got.value1, w.v1, 1e-6);
            EXPECT_NEAR(got.value2, w.v2, 1e-6);
            EXPECT_NEAR(got.value3, w.v3, 1e-6);
            EXPECT_EQ(got.time1, w.t1) << name;
            EXPECT_EQ(got.time2, w.t2) << name;
            EXPECT_NEAR(got.value4, w.v4, 1e-6);
            EXPECT_NEAR(got.value5, w.v5, 1e-6);
            EXPECT_NEAR(got.value6, w.v6, 1e-4);
        }
        zc2_free_result(results[0]);
    }
}

// zc2_get_stats_byid asks for one statistics record per point over the whole range. The expected
// side therefore uses the 1800 s range as its single interval and must produce exactly one record.
TEST_P(HistorySimModes, StatisticsRecordsMatchTheSignalDefinition) {
    HistorySim sim(GetParam().version, GetParam().hs);
    ASSERT_TRUE(sim.ready());
    Point p = sim.point("UNIT1.BOILER.STEAM_P");
    const int ids[] = {p.id};
    ZCStatValue stats[1];
    int errors[1] = {-5};
    ASSERT_EQ(zc2_get_stats_byid(sim.client, 1, ids, kBegin, kBegin + 1800, stats, errors), 0);
    EXPECT_EQ(errors[0], 0);
    auto all = expect::generated(p.signal, p.type, 10, kBegin - 100, kBegin + 1900);
    auto want = expect::stat(all, kBegin, kBegin + 1800, 1800);
    ASSERT_EQ(want.size(), 1u);
    const expect::Stat& w = want[0];
    EXPECT_EQ(stats[0].time, w.time);
    EXPECT_EQ(stats[0].status, 0);
    EXPECT_NEAR(stats[0].value1, w.v1, 1e-9);
    EXPECT_NEAR(stats[0].value2, w.v2, 1e-9);
    EXPECT_NEAR(stats[0].value3, w.v3, 1e-9);
    EXPECT_EQ(stats[0].time1, w.t1);
    EXPECT_EQ(stats[0].time2, w.t2);
    EXPECT_NEAR(stats[0].value4, w.v4, 1e-9);
    EXPECT_NEAR(stats[0].value5, w.v5, 1e-9);
    EXPECT_NEAR(stats[0].value6, w.v6, 1e-6);
}

// Version 0x30100 appears with both time widths, so the point-by-point form is checked with 4-byte
// and 8-byte times. The lambda names each case, for example Tagged8ByteTimes or
// PointByPoint4ByteTimes.
INSTANTIATE_TEST_SUITE_P(Forms, HistorySimModes,
                         ::testing::Values(Branch{0x50001, true}, Branch{0x30200, false},
                                           Branch{0x30100, true}, Branch{0x30100, false}),
                         [](const auto& info) {
                             return std::string(info.param.version >= 0x30200 ? "Tagged" : "PointByPoint") +
                                    (info.param.hs ? "8ByteTimes" : "4ByteTimes");
                         });

// An older server reads a one-point history request and a top read with
// the same kind (0x29) and count; with 8-byte times only the interval's
// width (8 bytes here, 4 in a top read) tells them apart.
TEST(HistorySim, OldServerTellsAOnePointReadFromATopRead) {
    HistorySim sim(0x30100, true);
    ASSERT_TRUE(sim.ready());
    Point p = sim.point("UNIT1.BOILER.STEAM_P");
    const int ids[] = {p.id};
    const int modes[] = {1};
    ZCResult* results[1] = {};
    int errors[1] = {-5};
    // A one-point span read (mode 1, 70 s interval) that the server must answer as a history read
    // rather than a top read.
    ASSERT_EQ(zc2_get_history_byid(sim.client, 1, ids, modes, kBegin, kBegin + 700, 70, results, errors), 0);
    ASSERT_EQ(errors[0], 0);
    auto all = expect::generated(p.signal, p.type, 10, kBegin - 100, kBegin + 800);
    expect_same(fetch_all(results[0]), expect::span(all, p.type, kBegin, kBegin + 700, 70), "span");
    zc2_free_result(results[0]);
    double t[3], v[3];
    short s[3];
    int n = 0;
    // With max 3 the top read returns the span points kBegin, kBegin + 70 and kBegin + 140, so
    // t[2] = kBegin + 140 shows the interval arrived as 70 s.
    ASSERT_EQ(zc2_get_histroy_top_byid(sim.client, p.id, 1, kBegin, kBegin + 700, 70, 3, t, s, v, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(t[2], kBegin + 140);
}

TEST(HistorySim, LargeAnswersComeInSeveralChunksAndFetchOldestFirst) {
    HistorySim sim(0x50001, true);
    ASSERT_TRUE(sim.ready());
    Point a = sim.point("UNIT1.BOILER.DRUM_LVL"), b = sim.point("UNIT1.BOILER.STEAM_P");
    // One record a second makes both raw answers large enough to come back in several chunks.
    sim.store().set_period(a.id, 1);
    sim.store().set_period(b.id, 1);
    const int ids[] = {a.id, b.id};
    const int modes[] = {0, 0};
    ZCResult* results[2] = {};
    int errors[2] = {-5, -5};
    ASSERT_EQ(zc2_get_history_byid(sim.client, 2, ids, modes, kBegin, kBegin + 7200, 1, results,
                                   errors),
              0);
    int chunks = 0;
    // Counts the chunks of the first result by walking its head/next list.
    for (ZCResultChunk* c = results[0]->head.get(); c; c = c->next.get()) ++chunks;
    EXPECT_EQ(chunks, 8);  // 7201 records, 1000 a chunk
    // fetch_all reads across every chunk, so matching the whole 1 s series from kBegin to kBegin +
    // 7200 shows the chunks are read in order, oldest record first.
    expect_same(fetch_all(results[0]),
                expect::generated(a.signal, a.type, 1, kBegin, kBegin + 7200), "DRUM_LVL");
    expect_same(fetch_all(results[1]),
                expect::generated(b.signal, b.type, 1, kBegin, kBegin + 7200), "STEAM_P");
    zc2_free_result(results[0]);
    zc2_free_result(results[1]);
}

TEST(HistorySim, WrittenRecordsMergeInTimeOrderAndHideGeneratedOnes) {
    HistorySim sim(0x50001, true);
    ASSERT_TRUE(sim.ready());
    Point p = sim.point("UNIT1.BOILER.STEAM_P");
    sim.store().insert(p.id, {kBegin + 20, 0x200, 42});   // on the grid: replaces
    sim.store().insert(p.id, {kBegin + 25, 0x40, -1});    // between two
    const int ids[] = {p.id};
    const int modes[] = {0};
    ZCResult* results[1] = {};
    int errors[1] = {};
    ASSERT_EQ(zc2_get_history_byid(sim.client, 1, ids, modes, kBegin, kBegin + 40, 1, results, errors), 0);
    // The generated records are at kBegin, +10, +20, +30 and +40. The written record at +20 takes
    // index 2, and the one at +25 goes in before +30 at index 3, giving six records.
    auto want = expect::generated(p.signal, p.type, 10, kBegin, kBegin + 40);
    want[2] = {kBegin + 20, 0x200, 42};
    want.insert(want.begin() + 3, {kBegin + 25, 0x40, -1});
    expect_same(fetch_all(results[0]), want, "merged");
    zc2_free_result(results[0]);
}

// kBegin + 40 lies on the 10 s grid, so both points have a record exactly there. 0x7FF00001 is no
// plant point and gets -10.
TEST(HistorySim, SnapshotIsExactAtGridTimesAndEmptyBetweenThem) {
    HistorySim sim(0x50001, true);
    ASSERT_TRUE(sim.ready());
    Point a = sim.point("UNIT1.BOILER.DRUM_LVL"), b = sim.point("UNIT1.BOILER.BURNERS");
    const int ids[] = {a.id, b.id, 0x7FF00001};
    short s[3];
    double v[3];
    int e[3];
    ASSERT_EQ(zc2_get_snap_byid(sim.client, 3, ids, kBegin + 40, s, v, e), 0);
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(v[0], expect::as_type(a.type, expect::signal_at(a.signal, kBegin + 40)));
    EXPECT_EQ(v[1], expect::as_type(b.type, expect::signal_at(b.signal, kBegin + 40)));
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e[1], 0);
    EXPECT_EQ(e[2], -10);
    // One second later no record sits at the instant, so the result is status 0x8000, value 0 and
    // still error 0. Only the first two ids are sent.
    ASSERT_EQ(zc2_get_snap_byid(sim.client, 2, ids, kBegin + 41, s, v, e), 0);
    EXPECT_EQ(s[0], static_cast<short>(0x8000));
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(e[0], 0);
}

TEST(HistorySim, ByNameReadsTheSamePoints) {
    HistorySim sim(0x50001, true);
    ASSERT_TRUE(sim.ready());
    Point p = sim.point("UNIT1.BOILER.FEED_PUMP_A");
    ZCGroup* g = zc2_new_group();
    // The group name is given in lower case and still finds the point. The second name does not
    // exist, and only its slot gets -10.
    zc2_add_group_point(g, "unit1.boiler.feed_pump_a");
    zc2_add_group_point(g, "UNIT1.BOILER.NO_SUCH");
    const int modes[] = {0, 0};
    ZCResult* results[2] = {};
    int errors[2] = {};
    ASSERT_EQ(zc2_get_history_byname(sim.client, g, modes, kBegin, kBegin + 3600, 1, results, errors), 0);
    EXPECT_EQ(errors[1], -10);
    expect_same(fetch_all(results[0]), expect::generated(p.signal, p.type, 10, kBegin, kBegin + 3600),
                "by name");
    for (ZCResult* r : results) zc2_free_result(r);
    zc2_free_group(g);
}

// Pages of at least 7200 s; with one record every 10000 s some pages are
// empty and the read moves on: [1, 7201] empty, [7201.001, 14401.001] 10000,
// [14401.002, 21601.002] 20000, [21601.003, 28801.003] empty, then
// [28801.004, 29999] empty and the range is used up.
TEST(HistorySim, TopReadPagesThroughEmptyPages) {
    HistorySim sim(0x50001, true);
    ASSERT_TRUE(sim.ready());
    Point p = sim.point("UNIT1.BOILER.STEAM_P");
    // With one record every 10000 s, only 10000 and 20000 fall within 1..29999.
    sim.store().set_period(p.id, 10000);
    double t[3], v[3];
    short s[3];
    int n = -1;
    const int before = sim.requests(0x29);
    // Raw mode with max 3: fewer records than max exist, so the read stops only when its pages
    // have covered the range up to 29999.
    ASSERT_EQ(zc2_get_histroy_top_byid(sim.client, p.id, 0, 1, 29999, 1, 3, t, s, v, &n), 0);
    EXPECT_EQ(sim.requests(0x29) - before, 5);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(t[0], 10000);
    EXPECT_EQ(t[1], 20000);
    EXPECT_NEAR(v[1], expect::signal_at(p.signal, 20000), 1e-12);
}

// Version 0x30000 with 4-byte times. The first page alone holds far more than 50 records, so the
// read stops after one request and the rest are dropped.
TEST(HistorySim, TopReadStopsAtMaxCount) {
    HistorySim sim(0x30000, false);
    ASSERT_TRUE(sim.ready());
    Point p = sim.point("UNIT1.BOILER.DRUM_LVL");
    std::vector<double> t(50), v(50);
    std::vector<short> s(50);
    int n = -1;
    ASSERT_EQ(zc2_get_histroy_top_byname(sim.client, "unit1.boiler.drum_lvl", 0, kBegin,
                                         kBegin + 86400, 1, 50, t.data(), s.data(), v.data(), &n),
              0);
    EXPECT_EQ(sim.requests(0x29), 1);  // one page of 7200 s holds 721 records
    ASSERT_EQ(n, 50);
    // These are 50 records 10 s apart starting at kBegin: kBegin, +10, and so on up to +490.
    auto want = expect::generated(p.signal, p.type, 10, kBegin, kBegin + 490);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(t[i], want[i].time);
        EXPECT_EQ(v[i], want[i].value);
    }
}

// Raw records are turned into a 4 s span on the client side. The written record at kBegin + 30
// carries status bit 0x200 and replaces the generated one there.
TEST(HistorySim, RawToSpanInterpolatesTheRawRecords) {
    HistorySim sim(0x50001, true);
    ASSERT_TRUE(sim.ready());
    Point p = sim.point("UNIT1.BOILER.STEAM_P");
    sim.store().insert(p.id, {kBegin + 30, 0x200, 17});  // holds the value up to the next record
    const int ids[] = {p.id};
    const int modes[] = {0};
    ZCResult* results[1] = {};
    int errors[1] = {};
    ASSERT_EQ(zc2_get_history_ex(sim.client, 1, ids, modes, kBegin, kBegin + 60, 4, results, errors), 0);
    int n = 0;
    double* t = nullptr;
    double* v = nullptr;
    short* s = nullptr;
    // zc2_raw_to_span sets n and the three array pointers from the result's raw records.
    ASSERT_EQ(zc2_raw_to_span(results[0], &n, &t, &s, &v), 0);
    auto recs = expect::generated(p.signal, p.type, 10, kBegin, kBegin + 60);
    recs[3] = {kBegin + 30, 0x200, 17};
    // The aligned end is kBegin + 60 (60 s is a multiple of 4 s): 16 points.
    ASSERT_EQ(n, 16);
    // To get the expected value at grid time g, take the last record at or before g. Hold its
    // value when g falls on it or when either neighbour has bit 0x200; otherwise interpolate
    // linearly to the next record. For example, g = kBegin + 28 lies between +20 and the written
    // +30 record, so the +20 value is held, and g = kBegin + 32 holds 17 with status 0x200.
    for (int k = 0; k < n; ++k) {
        const double g = kBegin + 4.0 * k;
        size_t j = 0;
        while (j + 1 < recs.size() && recs[j + 1].time <= g) ++j;
        const Rec& a = recs[j];
        double want = a.value;
        int status = a.status;
        if (a.time != g && j + 1 < recs.size() && !(a.status & 0x200) && !(recs[j + 1].status & 0x200))
            want = a.value + (g - a.time) * (recs[j + 1].value - a.value) / (recs[j + 1].time - a.time);
        EXPECT_EQ(t[k], g);
        EXPECT_EQ(s[k], status) << k;
        EXPECT_NEAR(v[k], want, 1e-9) << k;
    }
    zc2_free_result(results[0]);
}

// One record a second over ten years makes the raw and span answers too large. Each refusal lands
// in its own error slot, while the call itself returns 0.
TEST(HistorySim, RefusedPointsAndRangesTooLargeGiveCodesNotFailures) {
    HistorySim sim(0x50001, true);
    ASSERT_TRUE(sim.ready());
    Point p = sim.point("UNIT1.BOILER.STEAM_P");
    sim.store().set_period(p.id, 1);
    const int ids[] = {p.id, 0x7FF00001, p.id, p.id};
    const int modes[] = {0, 0, 3, 1};
    ZCResult* results[4] = {};
    int errors[4] = {};
    // 315,576,000 s, about 3.2e8 one-second records.
    const double ten_years = 10 * 365.25 * 86400;
    ASSERT_EQ(zc2_get_history_byid(sim.client, 4, ids, modes, kBegin, kBegin + ten_years, 1,
                                   results, errors),
              0);
    EXPECT_EQ(errors[0], -11);  // 3e8 records: more than the simulator answers
    EXPECT_EQ(errors[1], -10);  // no such point
    EXPECT_EQ(errors[2], -1);   // mode 3 has no records
    EXPECT_EQ(errors[3], -11);  // a span of 3e8 points
    // Each slot is fetched and freed, and the first fetch gives -1 for all four.
    for (ZCResult* r : results) {
        double t, v;
        short s;
        EXPECT_EQ(zc2_fetch_timed_value(r, &t, &s, &v), -1);
        zc2_free_result(r);
    }
    // The refusals leave the client's status at 0, unlike the failed read in the top-read tests.
    EXPECT_EQ(zc2_status(sim.client), 0);
}

}  // namespace
