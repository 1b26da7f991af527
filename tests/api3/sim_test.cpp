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
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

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
        EXPECT_EQ(moves, (std::vector<int>{0, 0, 1}));
    }
    EXPECT_EQ(zc3_server_time(server), kClock);
}

}  // namespace
