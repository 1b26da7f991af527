// The second-generation interface end to end against the simulator and its
// default plant: current values, point definitions, history and its
// statistics, snapshots and top reads, writes with their per-row codes,
// deletes, and the one-shot writers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim/zc_sim.h"
#include "sim/zc_sim_history.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

// Fixed simulator clock, returned by zc3_server_time and used as the time of value updates.
constexpr uint32_t kClock = 1700000123;

struct ResultDeleter {
    void operator()(ZC3Result* r) const { zc3_free_result(r); }
};
using ResultPtr = std::unique_ptr<ZC3Result, ResultDeleter>;
struct IteratorDeleter {
    void operator()(ZC3Iterator* i) const { zc3_free_iterator(i); }
};
using IteratorPtr = std::unique_ptr<ZC3Iterator, IteratorDeleter>;

class Api3Sim : public ::testing::Test {
protected:
    // Every test gets a fresh simulator with the default plant, the fixed clock and an open
    // client; plant_error explains a failed start.
    void SetUp() override {
        sim = std::make_unique<zcsim::Server>(zcsim::Config{});
        ASSERT_EQ(sim->start(), 0) << sim->plant_error();
        sim->set_clock(kClock);
        server = zc3_open_server("127.0.0.1", sim->port(), "sis", "deveruzer", 5, 0, 0);
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override {
        zc3_close_server(server);
        sim->stop();
    }
    // Looks a point up in the simulator's plant; a missing name fails the test and yields id 0.
    int id_of(const char* name) const {
        auto rec = sim->plant()->find_by_name(name);
        EXPECT_TRUE(rec.has_value()) << name;
        return rec ? rec->id : 0;
    }
    // Every row of a result: the named columns read as doubles.
    std::vector<std::vector<double>> rows(ZC3Result* r, const std::vector<const char*>& cols) {
        std::vector<std::vector<double>> out;
        IteratorPtr it(zc3_result_iterator(r));
        EXPECT_NE(it, nullptr);
        if (!it) return out;
        double probe = 0;
        if (zc3_iterator_get_double(it.get(), cols[0], &probe) != 0) return out;
        do {
            std::vector<double> row;
            for (const char* c : cols) {
                double v = NAN;
                EXPECT_EQ(zc3_iterator_get_double(it.get(), c, &v), 0) << c;
                row.push_back(v);
            }
            out.push_back(row);
        } while (zc3_iterator_next(it.get()) == 0);
        return out;
    }

    std::unique_ptr<zcsim::Server> sim;
    ZCClient* server = nullptr;
};

// The realtime result must match zc2_get_value_byid for id and value, on two separate iterations
// of the same result.
TEST_F(Api3Sim, CurrentValuesMatchTheBinaryRead) {
    const int ids[] = {id_of("UNIT1.BOILER.DRUM_LVL"), id_of("UNIT1.BOILER.BURNERS"), id_of("UNIT1.BOILER.STEAM_P")};
    double times[3], values[3];
    short status[3];
    int errors[3];
    ASSERT_EQ(zc2_get_value_byid(server, 3, ids, times, status, values, errors), 0);
    ResultPtr r(zc3_get_value(server, ids, 3));
    // Iterated twice: each iteration is a fresh exchange.
    for (int pass = 0; pass < 2; ++pass) {
        IteratorPtr it(zc3_result_iterator(r.get()));
        ASSERT_NE(it, nullptr);
        std::vector<int> moves;
        for (int i = 0; i < 3; ++i) {
            int id = 0;
            double av = 0;
            char name[64];
            EXPECT_EQ(zc3_iterator_get_id(it.get(), &id), 0);
            EXPECT_EQ(id, ids[i]);
            EXPECT_EQ(zc3_iterator_get_double(it.get(), "av", &av), 0);
            EXPECT_EQ(av, values[i]);
            EXPECT_EQ(zc3_iterator_get_name(it.get(), name, sizeof name), 0);
            moves.push_back(zc3_iterator_next(it.get()));
        }
        // next returns 0 while another row follows and 1 after the last of the three rows.
        EXPECT_EQ(moves, (std::vector<int>{0, 0, 1}));
    }
    EXPECT_EQ(zc3_server_time(server), kClock);
}

// A history range on the generation grid (period 10 s) of the sim clock.
constexpr int kBegin = 1700000000;
// With the 10 s grid the closed range [kBegin, kEnd] holds seven records: +0, +10, ... +60.
constexpr int kEnd = kBegin + 60;

// Value, info and id results built from a name group and from an id group must all list the same
// two ids in group order.
TEST_F(Api3Sim, ValuesAndDefinitionsByGroup) {
    const char* names[] = {"UNIT1.BOILER.DRUM_LVL", "UNIT1.TURBINE.HOURS"};
    ZCBaseObject* by_name = zc3_create_group(0);
    ZCBaseObject* by_id = zc3_create_group(1);
    for (const char* n : names) {
        zc3_group_add_name(by_name, n);
        zc3_group_add_id(by_id, id_of(n));
    }
    const std::vector<std::vector<double>> want = {{double(id_of(names[0]))}, {double(id_of(names[1]))}};
    struct Case {
        const char* name;
        ResultPtr result;
    };
    Case cases[] = {
        {"value by name", ResultPtr(zc3_get_value_g(server, by_name))},
        {"value by id", ResultPtr(zc3_get_value_g(server, by_id))},
        {"info by name", ResultPtr(zc3_get_info_g(server, by_name))},
        {"info by id", ResultPtr(zc3_get_info_g(server, by_id))},
        {"ids by name", ResultPtr(zc3_get_id_g(server, by_name))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(c.result.get(), {"ID"}), want);
    }
    // A fresh iterator starts again at the first row, whose GN must be the first name.
    IteratorPtr it(zc3_result_iterator(cases[4].result.get()));
    char gn[64];
    ASSERT_EQ(zc3_iterator_get_name(it.get(), gn, sizeof gn), 0);
    EXPECT_STREQ(gn, names[0]);
    zc3_free_group(by_name);
    zc3_free_group(by_id);
}

// Child queries for a node must return only names under "UNIT1.BOILER." and as many as the plant
// lists as its children.
TEST_F(Api3Sim, ChildrenOfANodeByItsGlobalName) {
    const auto node = sim->plant()->find_by_name("UNIT1.BOILER");
    ASSERT_TRUE(node.has_value());
    const size_t points = sim->plant()->children(node->id).size();
    for (bool values : {false, true}) {
        SCOPED_TRACE(values ? "values" : "info");
        ResultPtr r(values ? zc3_get_child_value(server, node->id) : zc3_get_child_info(server, node->id));
        IteratorPtr it(zc3_result_iterator(r.get()));
        ASSERT_NE(it, nullptr);
        size_t n = 0;
        char gn[128];
        // The loop ends when a name cannot be read or next reports the end, so an empty result
        // counts 0.
        while (zc3_iterator_get_name(it.get(), gn, sizeof gn) == 0) {
            EXPECT_EQ(std::string(gn).rfind("UNIT1.BOILER.", 0), 0u) << gn;
            ++n;
            if (zc3_iterator_next(it.get()) != 0) break;
        }
        EXPECT_EQ(n, points);
    }
}

// Every read is checked against the simulator's own history range for the point.
TEST_F(Api3Sim, RawPlotSpanSnapshotAndTopReads) {
    const int id = id_of("UNIT1.BOILER.STEAM_P");
    const zcsim::HistPoint hp = *sim->history()->point_of(*sim->plant()->find(id));
    std::vector<std::vector<double>> raw;
    for (const zcsim::HistRecord& r : sim->history()->range(hp, kBegin, kEnd))
        raw.push_back({double(id), r.time, double(r.status), r.value});
    ASSERT_EQ(raw.size(), 7u);
    const std::vector<const char*> cols = {"ID", "TM", "DS", "AV"};

    ResultPtr all(zc3_get_raw_history(server, 0, kBegin, kEnd, 0, &id, 1));
    EXPECT_EQ(rows(all.get(), cols), raw);
    // A top of 3 keeps the first three records in time order.
    ResultPtr top(zc3_get_raw_top_history(server, 0, 3, kBegin, kEnd, 0, &id, 1));
    EXPECT_EQ(rows(top.get(), cols), std::vector<std::vector<double>>(raw.begin(), raw.begin() + 3));
    // The snapshot at kBegin + 20 falls on the grid, so it is the third record.
    ResultPtr snap(zc3_get_snap_history(server, 0, kBegin + 20, &id, 1));
    EXPECT_EQ(rows(snap.get(), cols), std::vector<std::vector<double>>{raw[2]});
    // Span on the grid itself gives the records; plot keeps at most four a
    // interval, in time order.
    ResultPtr span(zc3_get_span_history(server, kBegin, kEnd, 20, &id, 1));
    // An interval of 20 s keeps the records at +0, +20, +40 and +60.
    EXPECT_EQ(rows(span.get(), cols), (std::vector<std::vector<double>>{raw[0], raw[2], raw[4], raw[6]}));
    ResultPtr plot(zc3_get_plot_history(server, 0, kBegin, kEnd, 60, &id, 1));
    const auto plotted = rows(plot.get(), cols);
    EXPECT_GE(plotted.size(), 2u);
    EXPECT_LE(plotted.size(), 4u);
}

// Statistics must report the range's extremes with their times, an average between them, and
// exactly one row.
TEST_F(Api3Sim, StatisticsOverTheWholeRange) {
    const int id = id_of("UNIT1.BOILER.STEAM_P");
    const zcsim::HistPoint hp = *sim->history()->point_of(*sim->plant()->find(id));
    const auto raw = sim->history()->range(hp, kBegin, kEnd);
    auto hi = raw.front(), lo = raw.front();
    for (const auto& r : raw) {
        // Strict comparisons keep the earliest record on ties.
        if (r.value > hi.value) hi = r;
        if (r.value < lo.value) lo = r;
    }
    // Whatever interval is given, one statistic covers begin to end.
    for (int interval : {1, 7, 3600}) {
        SCOPED_TRACE(interval);
        ResultPtr r(zc3_get_stat_history(server, kBegin, kEnd, interval, &id, 1));
        IteratorPtr it(zc3_result_iterator(r.get()));
        ASSERT_NE(it, nullptr);
        ZC3Statistic s{};
        ASSERT_EQ(zc3_iterator_get_statistic(it.get(), &s), 0);
        EXPECT_EQ(s.max_value, hi.value);
        EXPECT_EQ(s.max_time, static_cast<int>(hi.time));
        EXPECT_EQ(s.min_value, lo.value);
        EXPECT_EQ(s.min_time, static_cast<int>(lo.time));
        // The statistic's time is the time of the minimum.
        EXPECT_EQ(s.time, lo.time);
        EXPECT_GE(s.average, lo.value);
        EXPECT_LE(s.average, hi.value);
        EXPECT_EQ(zc3_iterator_next(it.get()), 1);
    }
}

// Rows of "EC" codes of a committed modification.
std::vector<int> row_codes(ZCClient* server, service_t* request) {
    ResultPtr r(zc3_commit(server, request));
    IteratorPtr it(zc3_result_iterator(r.get()));
    std::vector<int> out;
    int id = 0;
    if (!it || zc3_iterator_get_id(it.get(), &id) != 0) return out;
    do out.push_back(zc3_iterator_error(it.get()));
    while (zc3_iterator_next(it.get()) == 0);
    return out;
}

// History inserts, multi-point writes and deletes each report one code per row, and the
// simulator's written records change to match.
TEST_F(Api3Sim, HistoryWritesAndDeletesWithCodesPerRow) {
    const int id = id_of("UNIT1.BOILER.STEAM_P");
    // Off the generation grid, so only written records are there.
    service_t* insert = zc3_modify_history(nullptr, 1, id);
    zc3_fill_history(insert, kBegin + 5, 3, 1.25);
    zc3_fill_history(insert, kBegin + 15, 0, 2.5);
    EXPECT_EQ(row_codes(server, insert), (std::vector<int>{0, 0}));
    const std::vector<zcsim::HistRecord> written = sim->history()->written(id);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].time, kBegin + 5);
    EXPECT_EQ(written[0].status, 3);
    EXPECT_EQ(written[1].value, 2.5);

    // One time for several points: an unknown point gets -10 on its row.
    service_t* multi = zc3_modify_history_multi(nullptr, 0, kBegin + 25);
    zc3_fill_history_multi(multi, id, 1, 9);
    zc3_fill_history_multi(multi, 0x7FFFFF00, 1, 9);
    // The first row is accepted and the second, for an id the server refuses, gets -10; only one
    // record is added.
    EXPECT_EQ(row_codes(server, multi), (std::vector<int>{0, -10}));
    EXPECT_EQ(sim->history()->written(id).size(), 3u);

    // Deleting a row's time; a time without a written record is -10.
    service_t* del = zc3_modify_history(nullptr, 2, id);
    zc3_fill_history(del, kBegin + 5, 0, 0);
    zc3_fill_history(del, kBegin + 7, 0, 0);
    // Code 2 deletes: the record at +5 goes, the time +7 was never written and gets -10.
    EXPECT_EQ(row_codes(server, del), (std::vector<int>{0, -10}));
    EXPECT_EQ(sim->history()->written(id).size(), 2u);

    // A range delete removes every written record of the point; an unknown point returns -10.
    EXPECT_EQ(zc3_delete_history(server, id, kBegin, kEnd), 0);
    EXPECT_TRUE(sim->history()->written(id).empty());
    EXPECT_EQ(zc3_delete_history(server, 0x7FFFFF00, kBegin, kEnd), -10);
    // The handle stays usable after the refused delete.
    ResultPtr again(zc3_get_raw_history(server, 0, kBegin, kEnd, 0, &id, 1));
    // Grid records are not written ones, so all seven remain after the delete.
    EXPECT_EQ(rows(again.get(), {"ID"}).size(), 7u);
}

TEST_F(Api3Sim, ValueWritesReadBackThroughTheBinaryCommands) {
    const int id = id_of("UNIT1.BOILER.STEAM_P");
    service_t* q = zc3_modify_value();
    // Status 0x40 and value 12.5 are read back; the time kBegin is replaced by the server clock.
    zc3_fill_value(q, id, kBegin, 0x40, 12.5);
    zc3_fill_value(q, 0x7FFFFF00, kBegin, 0, 1);
    EXPECT_EQ(row_codes(server, q), (std::vector<int>{0, -10}));
    double t = 0, v = 0;
    short st = 0;
    int err = 0;
    ASSERT_EQ(zc2_get_value_byid(server, 1, &id, &t, &st, &v, &err), 0);
    // An update is a whole-word write at the server's clock.
    EXPECT_EQ(t, kClock);
    EXPECT_EQ(st, 0x40);
    EXPECT_EQ(v, 12.5);
}

// Point definitions are updated through a request iterator, then inserted and deleted, with codes
// per row.
TEST_F(Api3Sim, PointDefinitionsUpdatedInsertedAndDeleted) {
    const int id = id_of("UNIT1.BOILER.STEAM_P");
    // Update through a request iterator: the template row, then a second.
    service_t* update = zc3_modify_info(nullptr, 0);
    ZC3Iterator* fill = zc3_request_iterator(update);
    zc3_iterator_set_id(fill, id);
    zc3_iterator_set_string(fill, "ED", "steam pressure, new");
    // next moves to a second row, so the update commits two rows and returns two codes.
    zc3_iterator_next(fill);
    zc3_iterator_set_id(fill, 0x7FFFFF00);
    zc3_iterator_set_string(fill, "ED", "nobody");
    zc3_free_iterator(fill);
    EXPECT_EQ(row_codes(server, update), (std::vector<int>{0, -10}));
    ResultPtr info(zc3_get_info(server, &id, 1));
    IteratorPtr it(zc3_result_iterator(info.get()));
    char ed[64] = "";
    // The column is asked for as "ed" while it was set as "ED", and the read must still succeed.
    ASSERT_EQ(zc3_iterator_get_string(it.get(), "ed", ed, sizeof ed), 0);
    EXPECT_STREQ(ed, "steam pressure, new");

    service_t* insert = zc3_modify_info(nullptr, 1);
    ZC3Iterator* row = zc3_request_iterator(insert);
    zc3_iterator_set_name(row, "UNIT1.BOILER.NEW_POINT");
    zc3_iterator_set_int(row, "RT", 4);
    zc3_iterator_next(row);
    zc3_free_iterator(row);
    // One code comes back, for the single row that was set.
    EXPECT_EQ(row_codes(server, insert), std::vector<int>{0});
    const auto added = sim->plant()->find_by_name("UNIT1.BOILER.NEW_POINT");
    ASSERT_TRUE(added.has_value());

    ResultPtr del(zc3_delete_info(server, &added->id, 1));
    IteratorPtr gone(zc3_result_iterator(del.get()));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(zc3_iterator_error(gone.get()), 0);
    EXPECT_FALSE(sim->plant()->find(added->id).has_value());
    // Deleting the same point again is refused with -10.
    ResultPtr missing(zc3_delete_info(server, &added->id, 1));
    IteratorPtr refused(zc3_result_iterator(missing.get()));
    EXPECT_EQ(zc3_iterator_error(refused.get()), -10);
}

using ValueWriter = int (*)(const char*, int, const int*, const int64_t*, int, const int*, const double*);
using HistoryWriter = int (*)(const char*, int, int, const int64_t*, int, const int*, const double*);
using MultiWriter = int (*)(const char*, int, int, const int*, int, const int*, const double*);

// The three one-shot writers of one transport, so TCP and UDP run through the same checks.
struct OneShot {
    const char* name;
    ValueWriter value;
    HistoryWriter history;
    MultiWriter multi;
};

TEST_F(Api3Sim, OneShotWritersConvertTimesAndStatuses) {
    const OneShot kinds[] = {{"tcp", zc3_tcp_write_value, zc3_tcp_write_history, zc3_tcp_write_history_multi},
                             {"udp", zc3_udp_write_value, zc3_udp_write_history, zc3_udp_write_history_multi}};
    const int id = id_of("UNIT1.BOILER.STEAM_P");
    // Only the low 32 bits of each time are kept: 0x0000000100000010 becomes 16 and
    // 0xFFFFFFFF00000020 becomes 32.
    const int64_t times[] = {0x0000000100000010LL, static_cast<int64_t>(0xFFFFFFFF00000020ULL)};
    // Statuses keep their low 16 bits: 0x00012345 becomes 0x2345, 7 stays 7.
    const int statuses[] = {0x00012345, 0x7};
    const double values[] = {1.5, -2};
    for (const OneShot& k : kinds) {
        SCOPED_TRACE(k.name);
        // Clearing the history lets the counts below belong to this transport alone.
        sim->history()->clear();
        const int ids[] = {id, id};
        ASSERT_EQ(k.value("127.0.0.1", sim->port(), ids, times, 2, statuses, values), 0);
        ASSERT_EQ(k.history("127.0.0.1", sim->port(), id, times, 2, statuses, values), 0);
        const auto cache = sim->history()->cache(id);
        // Two value writes and two history writes give four cache entries, alternating the first
        // and second input.
        ASSERT_EQ(cache.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(cache[i].time, i % 2 ? 32.0 : 16.0);
            EXPECT_EQ(cache[i].status, i % 2 ? 7 : 0x2345);
            EXPECT_EQ(cache[i].value, values[i % 2]);
        }
        // The multi writer puts its single time kBegin + 3 on the row and again keeps only 0x2345
        // of the status.
        ASSERT_EQ(k.multi("127.0.0.1", sim->port(), kBegin + 3, ids, 1, statuses, values), 0);
        const auto written = sim->history()->written(id);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].time, kBegin + 3);
        EXPECT_EQ(written[0].status, 0x2345);
        // A refused login, and nothing to write.
        EXPECT_EQ(k.value("127.0.0.1", 80, ids, times, 2, statuses, values), -10);
        EXPECT_EQ(k.value("127.0.0.1", sim->port(), ids, times, 0, statuses, values), 0);
        // A count of zero writes nothing and succeeds, while a negative count returns -1.
        EXPECT_EQ(k.value("127.0.0.1", sim->port(), ids, times, -1, statuses, values), -1);
    }
}

}  // namespace
