// Routing decisions that need no second server: the single-server rules,
// name and id lookups in the primary connection's tree, unknown servers.
// Opening and reopening other servers' connections is shown end to end
// against the simulator (cluster_routing_test.cpp).
#include <gtest/gtest.h>

#include "connection/zc_client.h"
#include "connection/zc_routing.h"
#include "schema/zc_loaders.h"
#include "tree_fixture.h"
#include "zcapi4.h"

using namespace registry_test;

namespace {

// Database IDs carry the database number from bit 21 up: kDb1 is 0x200000 and kDb2 is 0x400000.
constexpr int32_t kDb1 = 1 << 21;
constexpr int32_t kDb2 = 2 << 21;
// 0x401 << 21 = 0x80200000 sets bit 31, so this ID is negative as an int32, while its database
// number 0x401 (1025) must come back positive.
const int32_t kDbHigh = static_cast<int32_t>(0x401u << 21);  // a negative ID

// A client whose primary connection holds a tree of a two-server cluster:
// PLANT (server 1), AUX and HIGH (server 2).
struct RoutingRules : ::testing::Test {
    TreeConnection tc;
    ZCClient client;

    // Queues replies in the order load_tree reads them: the server list (servers 1 and 2), PLANT
    // for server 1, PLANT's empty node list, AUX and HIGH for server 2, and one empty node list
    // for each of those two.
    void SetUp() override {
        zc_schema_install();
        // Cleared so that load_tree asks the server for its list instead of making a lone entry
        // (see the ServerList tests).
        tc.connection->banner_matched = false;
        tc.reply(list_reply(2, {cat({u8(15), server_record(1, "127.0.0.1", 5001)}),
                                cat({u8(15), server_record(2, "127.0.0.1", 5002)})}));
        tc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
        tc.reply(list_reply(0, {}));
        tc.reply(list_reply(2, {cat({u8(1), database_record(kDb2, "AUX")}),
                                cat({u8(1), database_record(kDbHigh, "HIGH")})}));
        tc.reply(list_reply(0, {}));
        tc.reply(list_reply(0, {}));
        ASSERT_EQ(load_tree(*tc.connection), 0);
        // Routing reads the client's own server list, so each entry's address is copied before the
        // primary connection, with its loaded tree, moves into the client.
        for (const ZCServerEntry& e : tc.connection->servers)
            client.servers.push_back(e.copy_address());
        client.primary = std::move(tc.connection);
    }
    void TearDown() override { client.primary.reset(); }

    // Both outputs start at 99, so the returned pair shows whether lookup_name wrote each of them.
    std::pair<int32_t, int32_t> lookup(const char* name) {
        int32_t server = 99, database = 99;
        lookup_name(client, name, server, database);
        return {server, database};
    }
};

// The database number is the ID shifted right by 21, so PLANT gives 1 and AUX gives 2, each paired
// with the server that listed it.
TEST_F(RoutingRules, LookupNameTakesTheDatabaseBeforeTheFirstDot) {
    using P = std::pair<int32_t, int32_t>;
    EXPECT_EQ(lookup("PLANT.BOILER.T1"), P(1, 1));
    EXPECT_EQ(lookup("plant.boiler"), P(1, 1)) << "upper-cased for the lookup";
    EXPECT_EQ(lookup("AUX"), P(2, 2)) << "no dot: the whole name";
    EXPECT_EQ(lookup("HIGH.X"), P(2, 0x401)) << "database numbers from 1024 on stay positive";
    EXPECT_EQ(lookup(".PLANT"), P(-1, -1)) << "a leading dot: the whole name, unknown";
    EXPECT_EQ(lookup("NOWHERE.X"), P(-1, -1));
    EXPECT_EQ(lookup(""), P(-1, -1));
}

// With a route already chosen, every lookup that fails must return null and leave `current` on the
// primary.
TEST_F(RoutingRules, UnknownServersGiveNullAndLeaveTheCurrentConnection) {
    client.routed = 1;
    client.current = client.primary.get();
    EXPECT_EQ(route_by_name(client, "NOWHERE.X"), nullptr);
    EXPECT_EQ(route_by_id(client, 5 << 21), nullptr) << "no database 5 in the tree";
    EXPECT_EQ(route_by_id(client, -1), nullptr);
    EXPECT_EQ(route_to_server(client, 3), nullptr);
    EXPECT_EQ(client.current, client.primary.get());
}

// With no server list, everything goes to the primary. Only route_to_server marks the client
// routed and sets `current`, and lookup_name answers server 0 with no database.
TEST_F(RoutingRules, AnEmptyServerListSendsEverythingToThePrimary) {
    client.servers.clear();
    ZCConnection* primary = client.primary.get();
    EXPECT_EQ(route_by_name(client, "NOWHERE.X"), primary);
    EXPECT_EQ(route_by_id(client, 5 << 21), primary);
    EXPECT_EQ(client.routed, 0) << "by id and by name do not pick";
    EXPECT_EQ(lookup("PLANT.X"), std::make_pair(0, -1));
    EXPECT_EQ(route_to_server(client, 42), primary);
    EXPECT_EQ(client.routed, 1);
    EXPECT_EQ(client.current, primary);
}

// A single entry flagged primary is served by the primary connection, even one marked broken, and
// no connection is opened for the entry; the status call still returns -1.
TEST_F(RoutingRules, ALonePrimaryEntryIsServedByThePrimaryConnection) {
    client.servers.resize(1);
    client.servers[0].primary = true;
    ZCConnection* primary = client.primary.get();
    primary->state = ZCConnection::kBroken;  // no health check on this path
    EXPECT_EQ(route_to_server(client, 77), primary);
    EXPECT_EQ(route_by_name(client, "AUX.X"), primary);
    EXPECT_FALSE(client.servers[0].connection) << "no second connection";
    EXPECT_EQ(zc2_status(&client), -1);
}

// Server 1 is made unreachable: the name route fails, still marks the client routed, and clears
// `current` instead of keeping an earlier connection.
TEST_F(RoutingRules, AServerThatCannotBeReachedLeavesNoCurrentConnection) {
    // Port 1 refuses at once; "invalid port" is printed for it as for zc2_init.
    client.servers[0].port = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(route_by_name(client, "PLANT.X"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid port: 1\n");
    EXPECT_EQ(client.routed, 1);
    EXPECT_EQ(client.current, nullptr);
    EXPECT_EQ(zc2_status(&client), -1);
}

}  // namespace
