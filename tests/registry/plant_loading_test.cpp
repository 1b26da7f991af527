// Tree loading from the simulator's plant: the request forms of older
// server versions (every database "W3" below 0x30100), a scheme without a
// database class, and node lists carrying entries marked 17 and 255.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/zc_client.h"
#include "schema/zc_node.h"
#include "schema/zc_scheme.h"
#include "schema/zc_shared_ref.h"
#include "sim_helpers.h"
#include "zcapi4.h"

using namespace registry_sim;

namespace {

// Collects the names of `node`'s children in the order list_children returns them with its flag
// set; the expected lists in this file are written in database ID order (see VersionCase).
std::vector<std::string> child_names(const ZCObjectImpl& node) {
    std::vector<ZCObjectImpl*> children;
    node.list_children(children, true);
    std::vector<std::string> out;
    for (const ZCObjectImpl* c : children) out.push_back(c->name());
    return out;
}

// Logs in to the simulator on its own port through the public API; each caller asserts the result
// is not null before using the client.
ZCClient* connect(const zcsim::Server& sim) {
    return zc2_init(0, "127.0.0.1", sim.port(), 5, "sis", "deveruzer", nullptr, 0);
}

// The primary connection's tree, reached through shared_ref_as as a ZCRoot so its children can be
// listed and searched.
std::shared_ptr<ZCRoot> tree_of(ZCClient* client) {
    return shared_ref_as<ZCRoot>(client->primary->tree);
}

// One simulated server version paired with the database names the root must hold afterwards.
struct VersionCase {
    uint32_t version;
    std::vector<std::string> databases;  // in ID order
};

// Below 0x30200 the client must skip the server list (kinds 0x40 and 0x42 are never asked), treat
// the lone server as entry 0, and fetch its databases once with kind 0x22.
TEST(PlantLoading, OlderServersAreAskedTheOldWayAndBelow0x30100NameEveryDatabaseW3) {
    const VersionCase cases[] = {
        // Each "W3" replaces the one before: WEATHER (number 4) survives.
        {0x30000, {"W3"}},
        {0x30100, {"UNIT1", "UNIT2", "COMMON", "WEATHER"}},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        zcsim::Config config;
        // The lone-server plant puts every database on server id 0, which matches the single entry
        // the client makes when it asks for no list.
        config.plant = plant_from(lone_server_plant_doc());
        config.server_version = c.version;
        config.banner = false;  // not asked for the list below 0x30200 anyway
        auto sim = start_fresh(config);
        ASSERT_TRUE(sim);
        ZCClient* client = connect(*sim);
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(zc2_version(client), int(c.version));
        EXPECT_EQ(requests(*sim, 110, 0x40), 0) << "no server list below 0x30200";
        EXPECT_EQ(requests(*sim, 110, 0x42), 0);
        EXPECT_EQ(requests(*sim, 110, 0x22), 1) << "databases in the old form";
        ASSERT_EQ(client->servers.size(), 1u);
        EXPECT_EQ(client->servers[0].id, 0);
        auto root = tree_of(client);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(child_names(*root), c.databases);
        // One node request per database left in the tree: 1 at 0x30000, where only the last W3
        // survives, and 4 at 0x30100.
        EXPECT_EQ(requests(*sim, 110, 0x25), int(c.databases.size())) << "nodes of each survivor";
        if (c.version == 0x30000) {
            const ZCObjectImpl* w3 = root->find_child_by_name("W3");
            // The survivor keeps WEATHER's ID, so its high bits carry database number 4 (4 << 21 =
            // 0x800000), and the nodes it holds are WEATHER's.
            EXPECT_EQ(w3->id(), 4 << 21);
            EXPECT_EQ(child_names(*w3), std::vector<std::string>{"STATION"});
        }
        zc2_close(client);
    }
}

// With the plant switch that drops the database class, the scheme must still put a kind-1 class
// named Database right after the kind-0 class, and the databases must be built on that class.
TEST(PlantLoading, WithoutADatabaseClassTheRootClassIsClonedAsDatabase) {
    zcsim::Config config;
    config.plant = plant_from(default_plant_doc());
    config.banner = false;
    config.plant_switches.no_database_class = true;
    auto sim = start_fresh(config);
    ASSERT_TRUE(sim);
    ZCClient* client = connect(*sim);
    ASSERT_NE(client, nullptr);
    auto scheme = shared_ref_as<ZCScheme>(client->primary->scheme);
    ASSERT_GE(scheme->classes().size(), 2u);
    EXPECT_EQ(scheme->classes()[0]->kind(), 0);
    EXPECT_EQ(scheme->classes()[1]->name(), "Database");
    EXPECT_EQ(scheme->classes()[1]->kind(), 1);
    auto root = tree_of(client);
    EXPECT_EQ(child_names(*root),
              (std::vector<std::string>{"UNIT1", "UNIT2", "COMMON", "WEATHER"}));
    const ZCObjectImpl* unit1 = root->find_child_by_name("UNIT1");
    EXPECT_EQ(unit1->object_class(), scheme->class_of_kind(1));
    EXPECT_EQ(child_names(*unit1), (std::vector<std::string>{"BOILER", "TURBINE", "GEN"}));
    zc2_close(client);
}

// Two simulators serve the same plant, and one of them also puts entries marked 17 and 255 into
// its node lists; the two trees must match name for name.
TEST(PlantLoading, NodeEntriesMarked17And255AreReadAndLeftOut) {
    zcsim::Config plain;
    plain.plant = plant_from(default_plant_doc());
    plain.banner = false;
    auto reference = start_fresh(plain);
    // A copy of the plain config, so the two marker switches are the only difference.
    zcsim::Config marked = plain;
    marked.plant_switches.child_kind17 = true;
    marked.plant_switches.child_code255 = true;
    auto sim = start_fresh(marked);
    ASSERT_TRUE(reference && sim);
    ZCClient* expected = connect(*reference);
    ZCClient* client = connect(*sim);
    ASSERT_TRUE(expected && client);
    auto want = tree_of(expected), got = tree_of(client);
    ASSERT_EQ(child_names(*got), child_names(*want));
    for (const std::string& name : child_names(*want)) {
        SCOPED_TRACE(name);
        EXPECT_EQ(child_names(*got->find_child_by_name(name)),
                  child_names(*want->find_child_by_name(name)));
        // Requires real children, so the comparison cannot pass just because both trees lost every
        // node.
        EXPECT_GT(got->find_child_by_name(name)->child_count(), 0);
    }
    zc2_close(expected);
    zc2_close(client);
}

}  // namespace
