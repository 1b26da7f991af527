// The scheme step over scripted connections: one scheme load per address,
// the connection's version and scheme taken from the registry, the tree
// rebuilt, and the state it leaves behind.
#include <gtest/gtest.h>

#include "loader_fixture.h"
#include "schema/zc_loaders.h"
#include "schema/zc_scheme_registry.h"
#include "schema/zc_shared_ref.h"
#include "schema/zc_node.h"

using namespace registry_test;

namespace {

// Database number 1, placed in the bits from 21 up.
constexpr int32_t kDb1 = 1 << 21;

// A lone server's tree: one database with one node.
void queue_tree(ScriptedConnection& sc) {
    // These are the two replies a step reads after the scheme: server entry 0's database list,
    // then PLANT's node list. No server-list reply is queued, and the request counts below show
    // that none is asked for.
    sc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
    sc.reply(list_reply(1, {cat({u8(16), node_record(kDb1 | 1, "BOILER")})}));
}

// Runs scheme_step with stderr captured, so a test can compare the exact failure lines it prints.
int step_capturing(ZCConnection& c, std::string& err) {
    testing::internal::CaptureStderr();
    int rc = scheme_step(c);
    err = testing::internal::GetCapturedStderr();
    return rc;
}

// The first connection to a fresh address sends the scheme request and then its tree requests. A
// second connection to the same address sends only tree requests and shares the first one's
// scheme.
TEST(SchemeStep, TheFirstConnectionLoadsTheSchemeAndEveryOneItsTree) {
    const std::string host = fresh_host();
    ScriptedConnection first(0, host);
    // Starts broken, so the test shows that a successful step moves the connection to kReady.
    first.connection->state = ZCConnection::kBroken;
    // 0x40000 differs from kVersion, so the version checks below show the version is taken from
    // this reply.
    first.reply(scheme_reply(0x40000, 0x040000, "UTF-8", plant_classes()));
    queue_tree(first);
    std::string err;
    ASSERT_EQ(step_capturing(*first.connection, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(first.connection->state, ZCConnection::kReady);
    EXPECT_EQ(first.connection->server_version, 0x40000) << "the scheme reply's version";
    // Three messages: the scheme request, the databases of entry 0, and PLANT's nodes.
    ASSERT_EQ(first.requests().size(), 3u);
    EXPECT_EQ(first.requests()[0], scheme_request());
    // The lone entry is server 0, so both the database field and the item of the query are 0.
    EXPECT_EQ(first.requests()[1], query_request(0x42, 0, 0));

    // The registry entry for this host and port now holds the scheme the connection points at.
    ZCRegistryEntry& entry = registry_entry(host, first.connection->port);
    EXPECT_EQ(first.connection->scheme, registry_scheme(entry).scheme);

    // Same host and port, so the same registry entry: its scheme is already loaded, and the server
    // version comes from the entry.
    ScriptedConnection second(0, host);
    queue_tree(second);
    ASSERT_EQ(step_capturing(*second.connection, err), 0);
    ASSERT_EQ(second.requests().size(), 2u) << "no second scheme request";
    EXPECT_EQ(second.requests()[0], query_request(0x42, 0, 0));
    EXPECT_EQ(second.connection->scheme, first.connection->scheme);
    EXPECT_NE(second.connection->tree, first.connection->tree) << "each connection its own tree";
    EXPECT_EQ(second.connection->server_version, 0x40000);
}

// The registry is keyed by host and port, so a second port on the same host asks for the scheme
// again and gets a scheme of its own.
TEST(SchemeStep, AnotherPortIsAnotherSchemeLoad) {
    const std::string host = fresh_host();
    ScriptedConnection a(0, host);
    a.reply(scheme_reply(kVersion, kVersion, "UTF-8", plant_classes()));
    queue_tree(a);
    ASSERT_EQ(scheme_step(*a.connection), 0);
    ScriptedConnection b(0, host);
    b.connection->port = 4001;
    b.reply(scheme_reply(kVersion, kVersion, "UTF-8", plant_classes()));
    queue_tree(b);
    ASSERT_EQ(scheme_step(*b.connection), 0);
    EXPECT_EQ(b.requests().front(), scheme_request());
    EXPECT_NE(a.connection->scheme, b.connection->scheme);
}

// A list reply where the scheme is expected makes the step return 1 and print one line. It breaks
// the connection and stops before any tree request is sent.
TEST(SchemeStep, ASchemeFailureBreaksTheConnectionAndLoadsNoTree) {
    ScriptedConnection sc;
    sc.reply(list_reply(0, {}));  // not a scheme reply
    std::string err;
    EXPECT_EQ(step_capturing(*sc.connection, err), 1);
    EXPECT_EQ(err, "load scheme error\n");
    EXPECT_EQ(sc.connection->state, ZCConnection::kBroken);
    EXPECT_EQ(sc.requests().size(), 1u);
    EXPECT_EQ(sc.connection->tree, nullptr);
}

// The databases load, but the node reply's marker 200 is unknown. The tree load fails with two
// lines, and the scheme stays loaded.
TEST(SchemeStep, ATreeFailureBreaksTheConnectionButKeepsTheScheme) {
    ScriptedConnection sc;
    sc.reply(scheme_reply(kVersion, kVersion, "UTF-8", plant_classes()));
    sc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
    sc.reply(list_reply(1, {u8(200)}));
    std::string err;
    EXPECT_EQ(step_capturing(*sc.connection, err), 1);
    EXPECT_EQ(err, "load node error\nload server error\n");
    EXPECT_EQ(sc.connection->state, ZCConnection::kBroken);
    EXPECT_EQ(sc.connection->tree, nullptr);
    EXPECT_NE(sc.connection->scheme, nullptr);
    // The scheme is loaded; the next step only retries the tree.
    queue_tree(sc);
    EXPECT_EQ(step_capturing(*sc.connection, err), 0);
    EXPECT_EQ(sc.connection->state, ZCConnection::kReady);
    // Three messages from the first step plus the databases and nodes of the retry make 5, with no
    // second scheme request.
    EXPECT_EQ(sc.requests().size(), 5u);
}

TEST(SchemeStep, BehindAGatewayNothingIsAsked) {
    // For option 0x1 or 0x2, the step sends nothing, marks the connection ready and leaves it
    // without a tree.
    for (uint32_t gateway : {0x1u, 0x2u}) {
        SCOPED_TRACE(gateway);
        ScriptedConnection sc(gateway);
        sc.connection->state = ZCConnection::kBroken;
        EXPECT_EQ(scheme_step(*sc.connection), 0);
        EXPECT_TRUE(sc.requests().empty());
        EXPECT_EQ(sc.connection->state, ZCConnection::kReady);
        EXPECT_EQ(sc.connection->tree, nullptr);
        EXPECT_EQ(sc.connection->server_version, 0x30000) << "the unloaded entry's version";
    }
}

TEST(SchemeStep, OptionNoSchemeDoesNotStopAStepRunByNameResolution) {
    // Option 0x400 does not stop scheme_step itself: the scheme and the tree are loaded as usual.
    ScriptedConnection sc(0x400);
    sc.reply(scheme_reply(kVersion, kVersion, "UTF-8", plant_classes()));
    queue_tree(sc);
    EXPECT_EQ(scheme_step(*sc.connection), 0);
    EXPECT_EQ(sc.requests().size(), 3u);
    EXPECT_NE(sc.connection->tree, nullptr);
}

// A second step replaces the tree: the old root is freed, and only the renamed database can be
// found.
TEST(SchemeStep, EachStepRebuildsTheTree) {
    ScriptedConnection sc;
    sc.reply(scheme_reply(kVersion, kVersion, "UTF-8", plant_classes()));
    queue_tree(sc);
    ASSERT_EQ(scheme_step(*sc.connection), 0);
    // Watches the old tree without keeping it alive, so expired() shows that nothing else still
    // holds it.
    std::weak_ptr<void> old = sc.connection->tree;
    // The scheme is already in place, so only the database and node replies are needed.
    sc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "RENAMED")})}));
    sc.reply(list_reply(0, {}));
    ASSERT_EQ(scheme_step(*sc.connection), 0);
    EXPECT_TRUE(old.expired());
    auto root = shared_ref_as<ZCRoot>(sc.connection->tree);
    EXPECT_NE(root->find_child_by_name("RENAMED"), nullptr);
    EXPECT_EQ(root->find_child_by_name("PLANT"), nullptr);
}

}  // namespace
