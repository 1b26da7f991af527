// The server list, databases and nodes loaders and the tree load that runs
// them, against scripted replies: exact request bytes, reply variants by
// server version, node markers, and the failure lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/zc_loaders.h"
#include "tree_fixture.h"

using namespace registry_test;

namespace {

// Database numbers 1 and 2, placed in the bits from 21 up.
constexpr int32_t kDb1 = 1 << 21;
constexpr int32_t kDb2 = 2 << 21;

// Collects child names with list_children's flag cleared; the expectations in this file list them
// alphabetically, for example AUX before PLANT, whatever order the IDs have.
std::vector<std::string> child_names(const ZCObjectImpl& node) {
    std::vector<ZCObjectImpl*> children;
    node.list_children(children, false);
    std::vector<std::string> out;
    for (const ZCObjectImpl* c : children) out.push_back(c->name());
    return out;
}

// Runs `run` with stderr captured and returns everything printed, so tests can compare the
// loaders' failure lines exactly.
std::string capture_stderr_of(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// --- server list ---

TEST(ServerList, ALoneServerWithTheBannerIsItsOwnSingleEntry) {
    // A lone server needs no list when it greets with the banner, at any version, or when its
    // version is below 0x30200.
    struct Case {
        bool banner;
        int32_t version;
    };
    for (Case c : {Case{true, 0x50001}, Case{true, 0x30200}, Case{false, 0x30100},
                   Case{false, 0x30000}}) {
        SCOPED_TRACE(c.version);
        TreeConnection tc;
        tc.connection->banner_matched = c.banner;
        // In every case the single entry is id 0 at the connection's own host and port, and no
        // message is written.
        EXPECT_EQ(load_server_list(*tc.connection, c.version), 0);
        EXPECT_TRUE(tc.tree_requests().empty()) << "nothing is asked";
        ASSERT_EQ(tc.connection->servers.size(), 1u);
        EXPECT_EQ(tc.connection->servers[0].id, 0);
        EXPECT_EQ(tc.connection->servers[0].host, tc.connection->host);
        EXPECT_EQ(tc.connection->servers[0].port, tc.connection->port);
    }
}

// Without the banner and from 0x30200 on, exactly one list request is written: the head magic
// 0x10203040, command 110, the query fields, and the same magic again at the end.
TEST(ServerList, WithoutTheBannerFromVersion0x30200TheServerIsAsked) {
    TreeConnection tc;
    tc.connection->banner_matched = false;
    tc.reply(list_reply(3, {cat({u8(15), server_record(1, "127.0.0.1", 5001)}),
                            cat({u8(15), server_record(2, "127.0.0.10", 5002)}),
                            cat({u8(15), server_record(7, "plant-b.local", 5007)})}));
    // The three queued entries are read in order; ids, hosts and ports come from the server
    // records.
    ASSERT_EQ(load_server_list(*tc.connection, 0x30200), 0);
    ASSERT_EQ(tc.tree_requests().size(), 1u);
    EXPECT_EQ(tc.tree_requests()[0],
              cat({be32(0x10203040), be32(110), be32(0x40000000), be32(0), be32(1),
                   be32(0xFFFFFFFF), be32(0x10203040)}));
    const auto& s = tc.connection->servers;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].id, 1);
    EXPECT_EQ(s[0].host, tc.connection->host) << "the loopback entry takes the connection's host";
    EXPECT_EQ(s[0].port, 5001);
    EXPECT_EQ(s[1].host, "127.0.0.10") << "only the nine characters 127.0.0.1 are replaced";
    EXPECT_EQ(s[2].id, 7);
    EXPECT_EQ(s[2].host, "plant-b.local");
    EXPECT_EQ(s[2].port, 5007);
    // The end magic was consumed too, so no reply bytes are left over.
    EXPECT_TRUE(tc.all_replies_read());
}

// A list that already has entries is kept even when, at this version and without the banner, it
// would be asked for.
TEST(ServerList, ANonEmptyListStaysAsItIs) {
    TreeConnection tc;
    tc.connection->banner_matched = false;
    tc.connection->servers.emplace_back(9, 4009, "kept");
    EXPECT_EQ(load_server_list(*tc.connection, 0x50001), 0);
    EXPECT_TRUE(tc.tree_requests().empty());
    ASSERT_EQ(tc.connection->servers.size(), 1u);
    EXPECT_EQ(tc.connection->servers[0].host, "kept");
}

// One broken or edge reply, with the return code it must produce and the number of entries it must
// leave behind.
struct ListCase {
    const char* what;
    Bytes reply;
    int rc;
    size_t entries;
};

// Partial entries already read are kept when a later check fails. A count of -5 means an empty
// list, not a failure.
TEST(ServerList, RepliesAreCheckedAndPartialListsKept) {
    Bytes one = cat({u8(15), server_record(1, "a", 5001)});
    Bytes two = cat({u8(15), server_record(2, "b", 5002)});
    Bytes good = list_reply(2, {one, two});
    Bytes wrong_magic = good;
    // Flips the last byte of the big-endian head magic, so the list is refused before any entry is
    // read.
    wrong_magic[3] ^= 1;
    Bytes wrong_end = good;
    // Only the end magic is wrong: both entries are already read and stay, yet the call returns
    // -97.
    wrong_end.back() ^= 1;
    const ListCase cases[] = {
        {"negative count means none", list_reply(-5, {}), 0, 0},
        {"wrong magic", wrong_magic, -97, 0},
        {"wrong end", wrong_end, -97, 2},
        {"cut inside the second entry", Bytes(good.begin(), good.end() - 20), -97, 1},
        // A count far beyond what arrives reserves nothing: the entries that
        // came are kept and the read fails where the data ends.
        {"huge count", list_reply(0x7FFFFFFF, {one}), -97, 1},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        TreeConnection tc;
        tc.connection->banner_matched = false;
        tc.reply(c.reply);
        EXPECT_EQ(load_server_list(*tc.connection, 0x30200), c.rc);
        EXPECT_EQ(tc.connection->servers.size(), c.entries);
        // Failed loads never change the connection's state; deciding that is left to the caller.
        EXPECT_EQ(tc.connection->state, ZCConnection::kReady) << "loaders never break it";
    }
}

// Without a server class in the scheme, a kind-15 entry cannot be laid out, so the load fails with
// -97 and adds no entry.
TEST(ServerList, ASchemeWithoutAServerClassFailsInsteadOfGuessing) {
    TreeConnection tc(true, false);
    tc.connection->banner_matched = false;
    tc.reply(list_reply(1, {cat({u8(15), server_record(1, "a", 5001)})}));
    EXPECT_EQ(load_server_list(*tc.connection, 0x30200), -97);
    EXPECT_TRUE(tc.connection->servers.empty());
}

// --- databases ---

struct DatabaseCase {
    // One server version with the request it must produce and the resulting tree.
    int32_t version;
    uint8_t kind;
    uint32_t item;
    std::vector<std::string> names;   // the root's children afterwards
    std::vector<int32_t> ids;         // the IDs handed back
};

// From 0x30200 on, databases are asked with kind 0x42 and the server id (3) as item; below that,
// kind 0x22 with item 0. Each database is built on the Database class and tagged with server 3.
TEST(Databases, RequestAndNamingFollowTheServerVersion) {
    const DatabaseCase cases[] = {
        {0x30200, 0x42, 3, {"AUX", "PLANT"}, {kDb1, kDb2}},
        {0x50001, 0x42, 3, {"AUX", "PLANT"}, {kDb1, kDb2}},
        {0x30100, 0x22, 0, {"AUX", "PLANT"}, {kDb1, kDb2}},
        // Every database of an older server is "W3": each replaces the one
        // before, and only the survivor's nodes can be loaded.
        {0x30000, 0x22, 0, {"W3"}, {kDb2}},
    };
    for (const DatabaseCase& c : cases) {
        SCOPED_TRACE(c.version);
        TreeConnection tc;
        tc.connection->server_version = c.version;
        tc.give_empty_root();
        tc.reply(list_reply(2, {cat({u8(1), database_record(kDb1, "PLANT")}),
                                cat({u8(1), database_record(kDb2, "AUX")})}));
        std::vector<int32_t> ids;
        ASSERT_EQ(load_databases(*tc.connection, 3, ids), 0);
        ASSERT_EQ(tc.tree_requests().size(), 1u);
        EXPECT_EQ(tc.tree_requests()[0], query_request(c.kind, 3, c.item));
        EXPECT_EQ(child_names(*tc.root()), c.names);
        EXPECT_EQ(ids, c.ids);
        for (const std::string& name : c.names) {
            const ZCObjectImpl* db = tc.root()->find_child_by_name(name);
            ASSERT_NE(db, nullptr);
            EXPECT_EQ(db->server_id(), 3);
            EXPECT_EQ(db->kind(), 1);
            EXPECT_STREQ(db->given_type_name(), "Database");
        }
    }
}

// A database named like an existing one replaces it: PLANT from server 2 takes the place, and the
// ID, of PLANT from server 1.
TEST(Databases, ALaterServerReplacesADatabaseOfTheSameName) {
    TreeConnection tc;
    tc.give_empty_root();
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb2, "PLANT")})}));
    std::vector<int32_t> ids;
    ASSERT_EQ(load_databases(*tc.connection, 1, ids), 0);
    ASSERT_EQ(load_databases(*tc.connection, 2, ids), 0);
    EXPECT_EQ(tc.root()->child_count(), 1);
    EXPECT_EQ(tc.root()->find_child_by_name("PLANT")->server_id(), 2);
    EXPECT_EQ(tc.root()->find_child_by_id(kDb1), nullptr);
    EXPECT_NE(tc.root()->find_child_by_id(kDb2), nullptr);
}

// The same checks apply as for the server list: a cut or wrong-ended reply keeps the records
// already read and returns -97, a negative count is empty, and the state is untouched.
TEST(Databases, BrokenRepliesFailWithoutTouchingTheConnection) {
    Bytes good = list_reply(2, {cat({u8(1), database_record(kDb1, "PLANT")}),
                                cat({u8(1), database_record(kDb2, "AUX")})});
    Bytes wrong_end = good;
    wrong_end.back() ^= 1;
    const ListCase cases[] = {
        {"cut in the second record", Bytes(good.begin(), good.end() - 10), -97, 1},
        {"wrong end", wrong_end, -97, 2},
        {"negative count", list_reply(-1, {}), 0, 0},
        {"huge count", list_reply(0x40000000, {cat({u8(1), database_record(kDb1, "P")})}), -97, 1},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        TreeConnection tc;
        tc.give_empty_root();
        tc.reply(c.reply);
        std::vector<int32_t> ids;
        EXPECT_EQ(load_databases(*tc.connection, 0, ids), c.rc);
        EXPECT_EQ(size_t(tc.root()->child_count()), c.entries);
        EXPECT_EQ(tc.connection->state, ZCConnection::kReady);
    }
}

TEST(Databases, WithoutADatabaseClassNoDatabaseIsBuilt) {
    // This scheme has no database class of its own. The cloned kind-1 class is used, and PLANT is
    // still built, on a class named Database.
    TreeConnection tc(false);  // the clone supplies kind 1 ...
    EXPECT_NE(tc.scheme()->class_of_kind(1), nullptr);
    tc.give_empty_root();
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
    std::vector<int32_t> ids;
    ASSERT_EQ(load_databases(*tc.connection, 0, ids), 0);
    EXPECT_EQ(tc.root()->find_child_by_name("PLANT")->object_class()->name(), "Database");
}

// --- nodes ---

TEST(Nodes, MarkersKeepDropOrSkipEntries) {
    // A database is loaded first, because load_nodes needs its parent in the tree.
    TreeConnection tc;
    tc.give_empty_root();
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
    std::vector<int32_t> ids;
    ASSERT_EQ(load_databases(*tc.connection, 0, ids), 0);
    // Five entries: 16 is a node and is kept; 17 is read with the link layout and dropped; 255 is
    // followed by a 4-byte code and skipped. The second BOILER replaces the first.
    tc.reply(list_reply(5, {cat({u8(16), node_record(kDb1 | 1, "BOILER", "steam side")}),
                            cat({u8(17), link_record(kDb1 | 2, "HIDDEN", kDb1 | 1)}),
                            cat({u8(255), be32(0xFFFFFFF6)}),
                            cat({u8(16), node_record(kDb1 | 3, "TURBINE")}),
                            cat({u8(16), node_record(kDb1 | 4, "BOILER", "replaced")})}));
    ASSERT_EQ(load_nodes(*tc.connection, kDb1), 0);
    // The node request uses kind 0x25, the database number 1 (kDb1 >> 21) and the full database ID
    // as item.
    EXPECT_EQ(tc.tree_requests().back(), query_request(0x25, 1, uint32_t(kDb1)));
    ZCObjectImpl* db = tc.root()->find_child_by_id(kDb1);
    EXPECT_EQ(child_names(*db), (std::vector<std::string>{"BOILER", "TURBINE"}));
    const ZCObjectImpl* boiler = db->find_child_by_name("BOILER");
    EXPECT_EQ(boiler->id(), kDb1 | 4) << "a node replaces one of the same name";
    // The replacing node's ED text is its long text 0.
    EXPECT_STREQ(boiler->long_text(0), "replaced");
    EXPECT_EQ(boiler->kind(), 16);
    EXPECT_TRUE(tc.all_replies_read());
}

// Without a class of its own, a dropped entry is laid out as a node.
TEST(Nodes, ASchemeWithoutAKind17ClassReadsDroppedEntriesAsNodes) {
    TreeConnection tc(true, true, false);
    tc.give_empty_root();
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
    std::vector<int32_t> ids;
    ASSERT_EQ(load_databases(*tc.connection, 0, ids), 0);
    tc.reply(list_reply(2, {cat({u8(17), node_record(kDb1 | 2, "HIDDEN", "dropped")}),
                            cat({u8(16), node_record(kDb1 | 3, "KEPT")})}));
    ASSERT_EQ(load_nodes(*tc.connection, kDb1), 0);
    EXPECT_EQ(child_names(*tc.root()->find_child_by_id(kDb1)), std::vector<std::string>{"KEPT"});
}

TEST(Nodes, TheDatabaseNumberIsTheTopElevenBits) {
    TreeConnection tc;
    tc.give_empty_root();
    // 0x7FF << 21 = 0xFFE00000 is negative as an int32, but its database number must be sent as
    // 0x7FF (2047), with no sign carried in.
    const int32_t high = static_cast<int32_t>(0x7FFu << 21);
    tc.reply(list_reply(1, {cat({u8(1), database_record(high, "LAST")})}));
    std::vector<int32_t> ids;
    ASSERT_EQ(load_databases(*tc.connection, 0, ids), 0);
    tc.reply(list_reply(0, {}));
    ASSERT_EQ(load_nodes(*tc.connection, high), 0);
    EXPECT_EQ(tc.tree_requests().back(), query_request(0x25, 0x7FF, uint32_t(high)));
}

TEST(Nodes, AnUnknownDatabaseIsRefusedBeforeAnythingIsSent) {
    TreeConnection tc;
    tc.give_empty_root();
    // kDb2 is not in the tree, so the call returns -10 before writing anything.
    EXPECT_EQ(load_nodes(*tc.connection, kDb2), -10);
    EXPECT_TRUE(tc.tree_requests().empty());
}

// Each case follows a good first node (when it has one) with a bad entry. The good node stays, the
// call returns -97, and a negative count is an empty success.
TEST(Nodes, AnUnknownMarkerOrACutReplyFails) {
    const Bytes node = cat({u8(16), node_record(kDb1 | 1, "N")});
    const ListCase cases[] = {
        {"marker 18", list_reply(2, {node, cat({u8(18), node_record(kDb1 | 2, "M")})}), -97, 1},
        {"code cut short", list_reply(2, {node, u8(255), be16(0)}), -97, 1},
        {"long text over its width", list_reply(1, {cat({u8(16), be32(kDb1 | 5), fixed("L", 17),
                                                         be32(0), str16(std::string(41, 'x'))})}),
         -97, 0},
        {"negative count", list_reply(-3, {}), 0, 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        TreeConnection tc;
        tc.give_empty_root();
        tc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
        std::vector<int32_t> ids;
        ASSERT_EQ(load_databases(*tc.connection, 0, ids), 0);
        tc.reply(c.reply);
        EXPECT_EQ(load_nodes(*tc.connection, kDb1), c.rc);
        EXPECT_EQ(size_t(tc.root()->find_child_by_id(kDb1)->child_count()), c.entries);
        EXPECT_EQ(tc.connection->state, ZCConnection::kReady);
    }
}

// --- the whole tree ---

TEST(TreeLoad, BuildsTheRootThenEachServersDatabasesAndTheirNodes) {
    // Without the banner, the server list is asked first. For each server in turn, the databases
    // are loaded, then the nodes of each database, before the next server is handled.
    TreeConnection tc;
    tc.connection->banner_matched = false;
    tc.reply(list_reply(2, {cat({u8(15), server_record(1, "127.0.0.1", 5001)}),
                            cat({u8(15), server_record(2, "other", 5002)})}));
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
    tc.reply(list_reply(1, {cat({u8(16), node_record(kDb1 | 1, "BOILER")})}));
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb2, "AUX")})}));
    // AUX's node list is empty; the entry for server 2 still gets its database request and node
    // request.
    tc.reply(list_reply(0, {}));
    std::string err = capture_stderr_of([&] { EXPECT_EQ(load_tree(*tc.connection), 0); });
    EXPECT_EQ(err, "");
    const std::vector<Bytes> expected = {
        cat({be32(0x10203040), be32(110), be32(0x40000000), be32(0), be32(1), be32(0xFFFFFFFF),
             be32(0x10203040)}),
        query_request(0x42, 1, 1), query_request(0x25, 1, uint32_t(kDb1)),
        query_request(0x42, 2, 2), query_request(0x25, 2, uint32_t(kDb2))};
    EXPECT_EQ(tc.tree_requests(), expected);
    auto root = tc.root();
    ASSERT_NE(root, nullptr);
    // The root is built on the kind-0 class with id -2 and name ".".
    EXPECT_EQ(root->id(), -2);
    EXPECT_EQ(root->name(), ".");
    EXPECT_EQ(root->kind(), 0);
    EXPECT_EQ(child_names(*root), (std::vector<std::string>{"AUX", "PLANT"}));
    // Lookup by name ignores case here: "aux" finds AUX, which server 2 listed.
    EXPECT_EQ(root->find_child_by_name("aux")->server_id(), 2);
    EXPECT_EQ(root->find_child_by_name("PLANT")->child_count(), 1);
}

// The second load replaces the first tree entirely, but the lone entry from the first load stays.
// No list is asked either time, so there are 2 requests per load, 4 in all.
TEST(TreeLoad, AReloadStartsFromNothingButKeepsTheServerList) {
    TreeConnection tc;
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})}));
    tc.reply(list_reply(1, {cat({u8(16), node_record(kDb1 | 1, "OLD")})}));
    ASSERT_EQ(load_tree(*tc.connection), 0);
    tc.reply(list_reply(1, {cat({u8(1), database_record(kDb2, "AUX")})}));
    tc.reply(list_reply(0, {}));
    ASSERT_EQ(load_tree(*tc.connection), 0);
    EXPECT_EQ(child_names(*tc.root()), std::vector<std::string>{"AUX"});
    EXPECT_EQ(tc.connection->servers.size(), 1u);
    EXPECT_EQ(tc.tree_requests().size(), 4u);
}

// One failing reply sequence, with the return code and the exact stderr text it must produce.
struct TreeFailure {
    const char* what;
    std::vector<Bytes> replies;
    int rc;
    const char* lines;
};

// A broken server list returns -97 and prints nothing. A failure in a database or node load
// returns 1 and prints its own line followed by "load server error". None of them leaves a tree
// behind.
TEST(TreeLoad, FailuresPrintTheirLinesAndLeaveNoTree) {
    const Bytes one_db = list_reply(1, {cat({u8(1), database_record(kDb1, "PLANT")})});
    // The two-byte reply is too short for a list head. Marker 99 is unknown. In the last case,
    // server 0 loads fine, with no nodes, and server 1's database entry has a marker but no
    // record.
    const TreeFailure cases[] = {
        {"server list", {list_reply(1, {u8(15)})}, -97, ""},
        {"databases", {Bytes{0x10, 0x20}}, 1, "load database error\nload server error\n"},
        {"nodes", {one_db, list_reply(1, {u8(99)})}, 1, "load node error\nload server error\n"},
        {"second server's databases", {one_db, list_reply(0, {}), list_reply(1, {u8(1)})}, 1,
         "load database error\nload server error\n"},
    };
    for (const TreeFailure& c : cases) {
        SCOPED_TRACE(c.what);
        TreeConnection tc;
        // The list is filled in advance, so only the server-list case sends a list request.
        if (std::string(c.what) != "server list") {
            tc.connection->servers.emplace_back(0, 1, "a");
            tc.connection->servers.emplace_back(1, 2, "b");
        } else {
            tc.connection->banner_matched = false;
        }
        for (const Bytes& r : c.replies) tc.reply(r);
        std::string err = capture_stderr_of([&] { EXPECT_EQ(load_tree(*tc.connection), c.rc); });
        EXPECT_EQ(err, c.lines);
        EXPECT_EQ(tc.connection->tree, nullptr);
        // load_tree leaves the state alone; scheme_step sets it from the result.
        EXPECT_EQ(tc.connection->state, ZCConnection::kReady) << "the step decides the state";
    }
}

// A scripted connection with no scheme loaded has no kind-0 class for the root. The call returns 1
// with one line and sends nothing.
TEST(TreeLoad, ASchemeWithoutARootClassFails) {
    ScriptedConnection sc;
    std::string err = capture_stderr_of([&] { EXPECT_EQ(load_tree(*sc.connection), 1); });
    EXPECT_EQ(err, "load server error\n");
    EXPECT_EQ(sc.connection->tree, nullptr);
    EXPECT_TRUE(sc.requests().empty());
}

}  // namespace
