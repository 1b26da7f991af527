// The object API end to end against zcsim's default plant, served as a
// cluster of its two servers (ZC_MAIN with UNIT1 and UNIT2, ZC_AUX with
// COMMON and WEATHER): browsing, objects and ids by id and by name, field
// accessors, and modifications that a fresh client sees afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connection/zc_client.h"
#include "schema/zc_node.h"
#include "sim/zc_sim.h"
#include "sim/zc_sim_plant.h"
#include "zcapi4.h"

namespace {

// Same helper as the fixture's text_of; any nonzero status becomes "<missing>".
std::string text_of(ZCObject* object, const char* code) {
    char buffer[128];
    if (zc2_object_get_string(object, code, buffer, sizeof buffer) != 0) return "<missing>";
    return buffer;
}

// An owned object array as the exports hand it out.
struct List {
    // Filled through the out-parameters of an export; the destructor releases them with
    // zc2_free_list.
    int count = 0;
    ZCObject** objects = nullptr;
    ~List() { zc2_free_list(count, objects); }
    // PN of each object in list order, which lets tests compare order as well as contents.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(text_of(objects[i], "PN"));
        return out;
    }
    // First object whose PN matches exactly, or nullptr if none does.
    ZCObject* named(const std::string& name) const {
        for (int i = 0; i < count; ++i)
            if (text_of(objects[i], "PN") == name) return objects[i];
        return nullptr;
    }
};

// Both servers of the default plant on ephemeral ports, sharing one model.
// Without the banner the client asks for the server list.
class Cluster : public testing::Test {
protected:
    // Both servers share one PlantModel, so a change made through one can be seen through the
    // other, and ids 1 and 2 make them two members of one cluster.
    void SetUp() override {
        plant = zcsim::default_plant();
        ASSERT_TRUE(plant);
        for (int id : {1, 2}) {
            zcsim::Config config;
            config.plant = plant;
            config.server_id = id;
            config.banner = false;
            servers.push_back(std::make_unique<zcsim::Server>(config));
            ASSERT_EQ(servers.back()->start(), 0) << servers.back()->plant_error();
        }
        // The client connects to the first server only; the second is reached through the server
        // list.
        client = connect();
        ASSERT_NE(client, nullptr);
    }
    // The client closes before the servers stop, so it does not meet servers that have gone away.
    void TearDown() override {
        zc2_close(client);
        for (auto& s : servers) s->stop();
    }
    ZCClient* connect() {
        return zc2_init(0, "127.0.0.1", servers[0]->port(), 5, "sis", "deveruzer", nullptr, 0);
    }
    // `expected_rc` lets a caller assert a failure; on failure the list stays empty and frees
    // nothing.
    List children(ZCClient* c, const char* name, int expected_rc = 0) {
        List list;
        EXPECT_EQ(zc2_get_child(c, name, &list.count, &list.objects), expected_rc) << name;
        return list;
    }

    std::shared_ptr<zcsim::PlantModel> plant;
    std::vector<std::unique_ptr<zcsim::Server>> servers;
    ZCClient* client = nullptr;
};

TEST_F(Cluster, BrowseDatabasesNodesAndPoints) {
    List dbs;
    ASSERT_EQ(zc2_get_database(client, &dbs.count, &dbs.objects), 0);
    // Databases of both servers in one list: UNIT1 and UNIT2 first, then COMMON and WEATHER.
    EXPECT_EQ(dbs.names(), (std::vector<std::string>{"UNIT1", "UNIT2", "COMMON", "WEATHER"}));
    EXPECT_EQ(zc2_get_object_type(dbs.objects[0]), 1);
    EXPECT_EQ(text_of(dbs.objects[2], "ID"), "3");

    // Lower-case "unit1" still finds UNIT1, so path lookup ignores case.
    EXPECT_EQ(children(client, "unit1").names(),
              (std::vector<std::string>{"BOILER", "TURBINE", "GEN"}));
    List points = children(client, "UNIT1.BOILER");
    ASSERT_EQ(points.count, 5);
    ZCObject* drum = points.named("DRUM_LVL");
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(zc2_get_object_type(drum), 32);
    EXPECT_EQ(text_of(drum, "EU"), "mm");
    EXPECT_EQ(text_of(drum, "ED"), "Drum level");
    EXPECT_DOUBLE_EQ(zc2_object_get_double(drum, "BV"), -300.0);
    EXPECT_DOUBLE_EQ(zc2_object_get_double(drum, "TV"), 300.0);
    EXPECT_EQ(zc2_get_object_type(points.named("STEAM_P")), 36);
    EXPECT_EQ(zc2_get_object_type(points.named("FEED_PUMP_A")), 33);
    EXPECT_EQ(zc2_get_object_type(points.named("BURNERS")), 34);
    // RT is read as an int from BURNERS, which lists as a different type code from DRUM_LVL.
    EXPECT_EQ(zc2_object_get_int(points.named("BURNERS"), "RT"), 2);

    // COMMON lives on the second server: a connection of its own.
    List water = children(client, "COMMON.WATER");
    EXPECT_EQ(water.count, 4);
    EXPECT_NE(water.named("TANK_LVL"), nullptr);
    // Exactly one login on the second server after one browse of COMMON.
    EXPECT_EQ(servers[1]->stats().logins_ok, 1);

    // A point has no children, and an unknown path resolves to nothing; both give -10.
    children(client, "UNIT1.BOILER.DRUM_LVL", -10);
    children(client, "NOWHERE", -10);
}

TEST_F(Cluster, IdNamePairsMatchTheChildren) {
    List points = children(client, "UNIT1.TURBINE");
    List pairs;
    // Each IdName pair is of type 14 and must carry the same ID as the child of the same PN.
    ASSERT_EQ(zc2_get_child_idname(client, "UNIT1.TURBINE", &pairs.count, &pairs.objects), 0);
    ASSERT_EQ(pairs.count, points.count);
    for (int i = 0; i < pairs.count; ++i) {
        ZCObject* same = points.named(text_of(pairs.objects[i], "PN"));
        ASSERT_NE(same, nullptr) << text_of(pairs.objects[i], "PN");
        EXPECT_EQ(zc2_object_get_int(pairs.objects[i], "ID"), zc2_object_get_int(same, "ID"));
        EXPECT_EQ(zc2_get_object_type(pairs.objects[i]), 14);
    }
}

TEST_F(Cluster, ObjectsAndIdsByIdAndByName) {
    List points = children(client, "WEATHER.STATION");
    const int temp = zc2_object_get_int(points.named("TEMP"), "ID");
    const int wind = zc2_object_get_int(points.named("WIND"), "ID");

    ZCGroup* names = zc2_new_group();
    zc2_add_group_point(names, "weather.station.wind");
    zc2_add_group_point(names, "WEATHER.STATION.NOPE");
    zc2_add_group_point(names, "WEATHER.STATION.TEMP");
    int ids[3] = {0, 0, 0};
    // The lower-case name resolves, while the unknown name gets a negative id in its own slot
    // without failing the call.
    ASSERT_EQ(zc2_get_id_byname(client, names, ids), 0);
    EXPECT_EQ(ids[0], wind);
    EXPECT_LT(ids[1], 0);
    EXPECT_EQ(ids[2], temp);

    ZCObject* by_name[3] = {};
    // Preset to 7 so the test can tell that each slot was written.
    int errors[3] = {7, 7, 7};
    ASSERT_EQ(zc2_get_object_byname(client, names, by_name, errors), 0);
    EXPECT_EQ(errors[0], 0);
    EXPECT_NE(errors[1], 0);
    EXPECT_EQ(by_name[1], nullptr);
    EXPECT_EQ(text_of(by_name[0], "PN"), "WIND");
    EXPECT_EQ(zc2_get_object_type(by_name[0]), 36);
    EXPECT_EQ(text_of(by_name[2], "EU"), text_of(points.named("TEMP"), "EU"));

    // The middle id keeps TEMP's bits above the low 21, so it stays in WEATHER's range, and sets
    // the low 21 bits to 0x1FFFF0, which no point uses.
    const int wanted[3] = {temp, (temp & ~0x1FFFFF) | 0x1FFFF0, wind};
    ZCObject* by_id[3] = {};
    // Objects fetched by id come back in request order, with the unknown one as nullptr and a
    // nonzero error.
    ASSERT_EQ(zc2_get_object_byid(client, 3, wanted, by_id, errors), 0);
    EXPECT_EQ(text_of(by_id[0], "PN"), "TEMP");
    EXPECT_EQ(by_id[1], nullptr);
    EXPECT_NE(errors[1], 0);
    EXPECT_EQ(text_of(by_id[2], "ED"), text_of(by_name[0], "ED"));
    for (ZCObject* o : {by_name[0], by_name[1], by_name[2], by_id[0], by_id[1], by_id[2]})
        zc2_free_object(o);
    zc2_free_group(names);
}

// A node inserted, changed and deleted under UNIT2; a fresh client sees
// each step, and the connection that sent it keeps a copy in its tree.
TEST_F(Cluster, ModifyNodeSeenByAFreshClient) {
    ZCObject* node = zc2_new_object(client, "pumphouse", 16);
    ASSERT_NE(node, nullptr);
    zc2_object_set_string(node, "ED", "Cooling water pumps");
    int errors[1] = {7};
    // Action 2 inserts the one node under UNIT2; the return value 1 counts the objects handled.
    ASSERT_EQ(zc2_modify_object(client, 2, "UNIT2", 1, &node, errors), 1);
    EXPECT_EQ(errors[0], 0);
    const int id = zc2_object_get_int(node, "ID");
    // The server numbers the node: id >> 21 is 2, and ND is 2 << 21 = 4194304, UNIT2's id.
    EXPECT_EQ(id >> 21, 2);  // numbered in UNIT2 by the server
    EXPECT_EQ(zc2_object_get_int(node, "ND"), 2 << 21);

    // The sending connection's tree gets a copy of the node under its upper-cased name.
    ASSERT_NE(client->current, nullptr);
    auto tree = std::static_pointer_cast<ZCRoot>(client->current->tree);
    ASSERT_TRUE(tree);
    ZCObjectImpl* copy = tree->find_child_by_name("UNIT2")->find_child_by_name("PUMPHOUSE");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->id(), id);

    // A separate client proves that the insert reached the server and is not just in the local
    // tree.
    ZCClient* fresh = connect();
    ASSERT_NE(fresh, nullptr);
    List listed = children(fresh, "UNIT2");
    ASSERT_NE(listed.named("PUMPHOUSE"), nullptr);
    EXPECT_EQ(text_of(listed.named("PUMPHOUSE"), "ED"), "Cooling water pumps");

    zc2_object_set_string(node, "ED", "Cooling water pumps, renewed");
    // Action 1 rewrites the same node; the fresh client reads the new ED on its next listing.
    ASSERT_EQ(zc2_modify_object(client, 1, "UNIT2", 1, &node, errors), 1);
    List changed = children(fresh, "UNIT2");
    EXPECT_EQ(text_of(changed.named("PUMPHOUSE"), "ED"), "Cooling water pumps, renewed");

    // Action 5 is refused with -10 and leaves the node in place, so action 3 still finds it to
    // delete.
    EXPECT_EQ(zc2_modify_object(client, 5, "UNIT2", 1, &node, errors), -10);
    ASSERT_EQ(zc2_modify_object(client, 3, "UNIT2", 1, &node, errors), 1);
    EXPECT_EQ(children(fresh, "UNIT2").named("PUMPHOUSE"), nullptr);
    zc2_close(fresh);
    zc2_free_object(node);
}

TEST_F(Cluster, PointInsertedUnderANode) {
    // Created with type 32 + 4, it is read back as type 36, with the ID the insert gave it.
    ZCObject* point = zc2_new_object(client, "flow2", 32 + 4);
    ASSERT_NE(point, nullptr);
    zc2_object_set_string(point, "EU", "t/h");
    zc2_object_set_string(point, "ED", "Second flow");
    int errors[1];
    ASSERT_EQ(zc2_modify_object(client, 2, "COMMON.WATER", 1, &point, errors), 1);
    ZCGroup* names = zc2_new_group();
    zc2_add_group_point(names, "COMMON.WATER.FLOW2");
    ZCObject* read[1] = {};
    ASSERT_EQ(zc2_get_object_byname(client, names, read, errors), 0);
    EXPECT_EQ(zc2_get_object_type(read[0]), 36);
    EXPECT_EQ(text_of(read[0], "EU"), "t/h");
    EXPECT_EQ(zc2_object_get_int(read[0], "ID"), zc2_object_get_int(point, "ID"));
    zc2_free_object(read[0]);
    zc2_free_group(names);
    zc2_free_object(point);
}

}  // namespace
