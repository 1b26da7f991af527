// Routing across a cluster of two simulator instances started from one
// plant file: server 1 holds UNIT1 and UNIT2, server 2 COMMON and WEATHER.
// Both greet without the banner, so the client asks for the server list.
// Server 2 listens on 127.0.0.10 and is listed so; server 1 is listed as
// 127.0.0.1 and the client reaches it as "localhost".
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "connection/zc_client.h"
#include "sim_helpers.h"
#include "zcapi4.h"

using namespace registry_sim;

namespace {

constexpr const char* kHostTwo = "127.0.0.10";

// Two simulator instances share one plant; the client connects only to server one and can reach
// server two only through the server list it fetches at login.
struct Cluster : ::testing::Test {
    std::unique_ptr<zcsim::Server> one, two;
    ZCClient* client = nullptr;

    void SetUp() override {
        nlohmann::json doc = default_plant_doc();
        // The second server entry in the plant document is rewritten before the plant is built, so
        // the list that server one sends and the address server two binds to agree.
        doc["servers"][1]["host"] = kHostTwo;
        auto plant = plant_from(doc);
        ASSERT_NE(plant, nullptr);
        zcsim::Config config;
        config.plant = plant;
        config.banner = false;
        config.server_id = 1;
        one = start_fresh(config, "localhost");
        config.server_id = 2;
        config.bind = kHostTwo;
        two = start_fresh(config, kHostTwo);
        ASSERT_TRUE(one && two);
        // Ports are known only once both instances listen, so they are set on server one
        // afterwards; the first test checks that each list entry carries the matching instance's
        // port.
        one->set_server_port(1, one->port());
        one->set_server_port(2, two->port());
        client = zc2_init(0, "localhost", one->port(), 5, "sis", "deveruzer", nullptr, 0);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override { zc2_close(client); }

    // ids by name: routed by the first name.
    int id_of(const char* name, int& id) {
        // A one-name group routes the lookup by that name; the group is freed whatever the result,
        // and the id is written through the caller's reference.
        ZCGroup* group = zc2_new_group();
        zc2_add_group_point(group, name);
        int rc = zc2_get_id_byname(client, group, &id);
        zc2_free_group(group);
        return rc;
    }

    // Throws rather than returning an invalid reference, so a missing server id fails the test
    // outright.
    ZCServerEntry& entry(int id) {
        for (ZCServerEntry& e : client->servers)
            if (e.id == id) return e;
        throw std::runtime_error("no such entry");
    }
};

TEST_F(Cluster, TheServerListTakesTheConnectionsHostOnlyForTheLoopbackAddress) {
    ASSERT_EQ(client->servers.size(), 2u);
    EXPECT_EQ(entry(1).host, "localhost") << "listed as 127.0.0.1";
    EXPECT_EQ(entry(1).port, one->port());
    EXPECT_TRUE(entry(1).primary);
    EXPECT_EQ(entry(2).host, kHostTwo) << "127.0.0.10 stays as listed";
    EXPECT_EQ(entry(2).port, two->port());
    EXPECT_FALSE(entry(2).primary);
    EXPECT_FALSE(entry(1).connection || entry(2).connection) << "opened on first use";
    // Login cost server one exactly one list request, and server two has not been contacted at
    // all.
    EXPECT_EQ(requests(*one, 110, 0x40), 1);
    EXPECT_EQ(two->stats().connections, 0);
}

TEST_F(Cluster, APointOnTheSecondServerOpensASecondConnectionOnFirstUse) {
    int id = -1;
    ASSERT_EQ(id_of("COMMON.WATER.TANK_LVL", id), 0);
    // The bits from 21 up of an id hold its database number, and COMMON is expected to be number
    // 3.
    EXPECT_EQ((static_cast<uint32_t>(id) >> 21), 3u);
    EXPECT_EQ(two->stats().connections, 1);
    EXPECT_EQ(requests(*two, 110, 0x21), 1);
    EXPECT_EQ(requests(*one, 110, 0x21), 0);
    ASSERT_TRUE(entry(2).connection);
    // The client's current connection is the one that served the last request, here the newly
    // opened one to server two.
    EXPECT_EQ(client->current, entry(2).connection.get());
    EXPECT_EQ(zc2_status(client), 0);

    // By id, the same connection serves it again.
    ZCObject* object = nullptr;
    int error = 0;
    ASSERT_EQ(zc2_get_object_byid(client, 1, &id, &object, &error), 0);
    char name[64] = {};
    zc2_object_get_string(object, "PN", name, sizeof name);
    EXPECT_STREQ(name, "TANK_LVL");
    zc2_free_object(object);
    EXPECT_EQ(requests(*two, 110, 0x22), 1);
    EXPECT_EQ(two->stats().connections, 1);

    // The primary server's entry gets a connection of its own as well.
    ASSERT_EQ(id_of("UNIT1.BOILER.DRUM_LVL", id), 0);
    EXPECT_TRUE(entry(1).connection);
    // A name on server one goes through its list entry's own connection, not the one opened by
    // zc2_init, and server one counts one such lookup.
    EXPECT_NE(entry(1).connection.get(), client->primary.get());
    EXPECT_EQ(requests(*one, 110, 0x21), 1);
}

TEST_F(Cluster, AfterTheServerDropsTheConnectionTheNextRequestReconnectsFirst) {
    int id = -1;
    ASSERT_EQ(id_of("WEATHER.STATION.TEMP", id), 0);
    ZCConnection* connection = entry(2).connection.get();
    ASSERT_NE(connection, nullptr);
    two->drop_connections();
    // The client only sees the drop once its socket reports the peer closed, so this polls for up
    // to five seconds; without the wait the next lookup could race the close.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!connection->endpoint.probe_closed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(connection->endpoint.probe_closed());

    ASSERT_EQ(id_of("WEATHER.STATION.TEMP", id), 0);
    // A second accepted connection and a second login show a full reconnect, and the same
    // ZCConnection object was reopened rather than replaced.
    EXPECT_EQ(two->stats().connections, 2);
    EXPECT_EQ(two->stats().logins_ok, 2);
    EXPECT_EQ(requests(*two, 110, 0x21), 2) << "both requests were answered";
    EXPECT_EQ(entry(2).connection.get(), connection) << "the entry's connection reopened";
    EXPECT_EQ(zc2_status(client), 0);
}

TEST_F(Cluster, AnUnknownDatabaseIsRefusedWithNothingSent) {
    // Request counts are taken before the lookups so the test can show that neither server
    // receives anything.
    const int before_one = all_requests(*one), before_two = all_requests(*two);
    int id = 12345;
    EXPECT_EQ(id_of("NOWHERE.NODE.POINT", id), -10);
    // On failure the id is overwritten with -1, not left at its starting value.
    EXPECT_EQ(id, -1);
    ZCGroup* group = zc2_new_group();
    zc2_add_group_point(group, "NOWHERE.X");
    ZCObject* object = nullptr;
    int error = 0;
    EXPECT_EQ(zc2_get_object_byname(client, group, &object, &error), -10);
    zc2_free_group(group);
    EXPECT_EQ(all_requests(*one), before_one);
    EXPECT_EQ(all_requests(*two), before_two);
    EXPECT_EQ(two->stats().connections, 0);
}

}  // namespace
