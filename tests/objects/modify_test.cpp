// zc2_modify_object against a scripted server: the request bytes of each
// command and kind, the records read back into the caller's objects, the
// per-object refusals, and the connection's tree afterwards.
#include <gtest/gtest.h>

#include "connection/zc_client.h"
#include "objects_fixture.h"
#include "schema/zc_object_handle.h"

namespace objects_test {
namespace {

// Looks up a child in the client's tree by database name, then by child name; returns nullptr when
// either is absent.
ZCObjectImpl* in_tree(ScriptedClient& sc, const char* database, const char* child) {
    ZCObjectImpl* db = sc.plant().tree->find_child_by_name(database);
    return db == nullptr ? nullptr : db->find_child_by_name(child);
}

// The record the client writes for a node: kind byte, area 1, ED.
Bytes sent_node(int32_t id, const std::string& name, int32_t nd, const std::string& ed) {
    // Used with id 0 for new objects, since zc2_new_object starts ID at 0.
    return concat({u8(16), node_record(id, name, nd, ed)});
}

TEST(ObjectsModify, InsertNodeUnderDatabase) {
    ScriptedClient sc({concat({reply_head(1), u8(16),
                               node_record(0x00200009, "N9", kDb1, "made by server"), kEnd})});
    // zc2_new_object upper-cases the name and starts ID at 0, so the request carries N9 with id 0.
    ZCObject* node = zc2_new_object(sc.client(), "n9", 16);
    ASSERT_NE(node, nullptr);
    zc2_object_set_string(node, "ED", "mine");
    int errors[1] = {7};
    // Type 2 sends command 130; across these tests type 0 sends 110, type 1 120 and type 3 140.
    // The return is 1 here and in the delete test, where one of two objects is refused. It is 0
    // when the only object is refused.
    ASSERT_EQ(zc2_modify_object(sc.client(), 2, "DB1", 1, &node, errors), 1);
    EXPECT_EQ(errors[0], 0);
    // The caller's object now holds the server's version.
    EXPECT_EQ(zc2_object_get_int(node, "ID"), 0x00200009);
    EXPECT_EQ(text_of(node, "ED"), "made by server");
    // The tree holds a copy (not the caller's object).
    ZCObjectImpl* copy = in_tree(sc, "DB1", "N9");
    ASSERT_NE(copy, nullptr);
    // The tree entry is a separate object equal to the caller's, so freeing the caller's object
    // below leaves the tree intact.
    EXPECT_NE(copy, zc_objects::impl_of(node));
    EXPECT_EQ(copy->compare(*zc_objects::impl_of(node)), 0);
    // The copy can be found by id as well as by name.
    EXPECT_EQ(sc.plant().tree->find_child_by_name("DB1")->find_child_by_id(0x00200009), copy);
    zc2_free_object(node);
    sc.finish();
    EXPECT_EQ(sc.requests.at(0), concat({request_head(130, 0x22, 1, 1, 1),
                                         sent_node(0, "N9", kDb1, "mine"), kEnd}));
}

TEST(ObjectsModify, TypeZeroSetsParentAndAddsCopy) {
    ScriptedClient sc({concat({reply_head(1), u8(16), node_record(0x00200009, "N9", kDb1, ""),
                               kEnd})});
    ZCObject* node = zc2_new_object(sc.client(), "N9", 16);
    int errors[1];
    // Type 0 fills the parent from DB1 and adds a copy to the tree, like an insert, but the head
    // carries command 110.
    ASSERT_EQ(zc2_modify_object(sc.client(), 0, "DB1", 1, &node, errors), 1);
    EXPECT_NE(in_tree(sc, "DB1", "N9"), nullptr);
    zc2_free_object(node);
    sc.finish();
    EXPECT_EQ(sc.requests.at(0), concat({request_head(110, 0x22, 1, 1, 1),
                                         sent_node(0, "N9", kDb1, ""), kEnd}));
}

// Inserts never remove: a copy whose name is taken is dropped and the tree
// keeps its entry.
TEST(ObjectsModify, InsertOfTakenNameKeepsTreeEntry) {
    ScriptedClient sc({concat({reply_head(1), u8(16), node_record(kN1, "N1", kDb1, "x"), kEnd})});
    ZCObjectImpl* before = in_tree(sc, "DB1", "N1");
    ZCObject* node = zc2_new_object(sc.client(), "N1", 16);
    int errors[1];
    // The reply reuses the id kN1 and the name N1; the tree keeps the very entry it had before.
    ASSERT_EQ(zc2_modify_object(sc.client(), 2, "DB1", 1, &node, errors), 1);
    EXPECT_EQ(in_tree(sc, "DB1", "N1"), before);
    zc2_free_object(node);
}

TEST(ObjectsModify, UpdateReplacesTreeEntry) {
    ScriptedClient sc({concat({reply_head(1), u8(16), node_record(kN1, "N1", kDb1, "new text"),
                               kEnd})});
    ZCObject* node = zc2_new_object(sc.client(), "N1", 16);
    // An update carries the existing id kN1. The parent name is given in lower case and still
    // resolves.
    zc2_object_set_int(node, "ID", kN1);
    int errors[1];
    ASSERT_EQ(zc2_modify_object(sc.client(), 1, "db1", 1, &node, errors), 1);
    ZCObjectImpl* copy = in_tree(sc, "DB1", "N1");
    ASSERT_NE(copy, nullptr);
    char ed[64];
    // The tree's entry for N1 now holds the server's ED text.
    copy->get_string("ED", ed, sizeof ed);
    EXPECT_STREQ(ed, "new text");
    zc2_free_object(node);
}

TEST(ObjectsModify, DeleteSendsFullNamesAndRemovesFromTree) {
    // An accepted delete is answered by the kind byte alone, with no record. A refusal is answered
    // by 0x80 and an error word, here -10.
    ScriptedClient sc({concat({reply_head(2), u8(16), u8(0x80), words({0xFFFFFFF6}), kEnd})});
    ZCObject* nodes[2] = {zc2_new_object(sc.client(), "N1", 16),
                          zc2_new_object(sc.client(), "N2", 16)};
    int errors[2] = {7, 7};
    ASSERT_EQ(zc2_modify_object(sc.client(), 3, "DB1", 2, nodes, errors), 1);
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], -10);
    EXPECT_EQ(in_tree(sc, "DB1", "N1"), nullptr);
    EXPECT_NE(in_tree(sc, "DB1", "N2"), nullptr);  // refused: stays
    // The deleted node is also gone from the lookup by id.
    EXPECT_EQ(sc.plant().tree->find_child_by_name("DB1")->find_child_by_id(kN1), nullptr);
    zc2_free_object(nodes[0]);
    zc2_free_object(nodes[1]);
    sc.finish();
    // Deletes send full dotted names instead of records.
    EXPECT_EQ(sc.requests.at(0), concat({request_head(140, 0x22, 1, 1, 2), str16("DB1.N1"),
                                         str16("DB1.N2"), kEnd}));
}

TEST(ObjectsModify, PointGoesUnderNodeAndNotIntoTree) {
    ScriptedClient sc({concat({reply_head(1), u8(32),
                               point_record(0x00200020, "AI09", kN1, 0, "bar", 10.0f, ""), kEnd})});
    ZCObject* point = zc2_new_object(sc.client(), "ai09", 32);
    int errors[1];
    // The parent DB1.N1 gives the point ND kN1.
    ASSERT_EQ(zc2_modify_object(sc.client(), 2, "DB1.N1", 1, &point, errors), 1);
    // The point does not appear under DB1 in the tree.
    EXPECT_EQ(in_tree(sc, "DB1", "AI09"), nullptr);
    // EU now holds the value from the server's record.
    EXPECT_EQ(text_of(point, "EU"), "bar");
    zc2_free_object(point);
    sc.finish();
    EXPECT_EQ(sc.requests.at(0),
              concat({request_head(130, 0x22, 1, 1, 1), u8(32),
                      point_record(0, "AI09", kN1, 0, "", 0.0f, ""), kEnd}));
}

// Databases go to the primary connection with the server id of the root's
// child of that name and parent id -1; the kind word depends on the version.
TEST(ObjectsModify, DatabaseKindWordByVersion) {
    for (uint32_t version : {0x30100u, 0x30200u}) {
        // The kind word switches at 0x30200: version 0x30100 sends 0x22, and 0x30200 sends 0x43.
        const uint8_t kind = version < 0x30200 ? 0x22 : 0x43;
        ScriptedClient sc({concat({reply_head(1), u8(1), database_record(kDb2, "DB2", -1), kEnd})},
                          version);
        ZCObject* db = zc2_new_object(sc.client(), "db2", 1);
        int errors[1];
        // The parent passed is DB1, yet the database gets ND -1 and lands as a child of the root
        // with the server's id.
        ASSERT_EQ(zc2_modify_object(sc.client(), 1, "DB1", 1, &db, errors), 1) << version;
        EXPECT_EQ(zc2_object_get_int(db, "ND"), -1);
        ZCObjectImpl* copy = sc.plant().tree->find_child_by_name("DB2");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->id(), kDb2);
        zc2_free_object(db);
        sc.finish();
        EXPECT_EQ(sc.requests.at(0), concat({request_head(120, kind, 3, 1, 1), u8(1),
                                             database_record(0, "DB2", -1), kEnd}))
            << version;
    }
}

TEST(ObjectsModify, UnknownDatabaseNameWritesMinusOne) {
    // The server refuses the only object with error word 3.
    ScriptedClient sc({concat({reply_head(1), u8(0x80), words({3}), kEnd})});
    ZCObject* db = zc2_new_object(sc.client(), "DB7", 1);
    int errors[1];
    // With its only object refused, the call returns 0, and nothing named DB7 joins the tree.
    EXPECT_EQ(zc2_modify_object(sc.client(), 2, "DB1", 1, &db, errors), 0);
    EXPECT_EQ(errors[0], 3);
    EXPECT_EQ(sc.plant().tree->find_child_by_name("DB7"), nullptr);
    zc2_free_object(db);
    sc.finish();
    // DB7 names no database in the tree, so the head's database number is 0xFFFF.
    EXPECT_EQ(sc.requests.at(0), concat({request_head(130, 0x43, 0xFFFF, 1, 1), u8(1),
                                         database_record(0, "DB7", -1), kEnd}));
}

TEST(ObjectsModify, RefusedBeforeSending) {
    ScriptedClient sc({});
    ZCObject* node = zc2_new_object(sc.client(), "N9", 16);
    ZCObject* query = zc2_new_query_byid(sc.client(), 5);
    int errors[2] = {7, 7};
    // Types 5 and -1 are refused with -10.
    EXPECT_EQ(zc2_modify_object(sc.client(), 5, "DB1", 1, &node, errors), -10);
    EXPECT_EQ(zc2_modify_object(sc.client(), -1, "DB1", 1, &node, errors), -10);
    // A count of 0 returns 0 at once.
    EXPECT_EQ(zc2_modify_object(sc.client(), 2, "DB1", 0, &node, errors), 0);
    EXPECT_EQ(zc2_modify_object(sc.client(), 2, "DB1.N1.X", 1, &node, errors), -10);
    // A query object is refused with -1, and errors stays untouched through all of these calls.
    EXPECT_EQ(zc2_modify_object(sc.client(), 2, "DB1", 1, &query, errors), -1);
    EXPECT_EQ(errors[0], 7);
    sc.primary().tree.reset();
    // Without a tree the call returns -11, and with the connection broken it returns -98; no call
    // here sends anything, as late stays empty.
    EXPECT_EQ(zc2_modify_object(sc.client(), 2, "DB1", 1, &node, errors), -11);
    sc.primary().mark_broken();
    EXPECT_EQ(zc2_modify_object(sc.client(), 2, "DB1", 1, &node, errors), -98);
    zc2_free_object(node);
    zc2_free_object(query);
    sc.finish();
    EXPECT_TRUE(sc.late.empty());
}

TEST(ObjectsModify, FailuresBreakTheConnection) {
    struct Case {
        const char* what;
        Bytes reply;
        int rc;
        const char* message;
    };
    // A count of 2 for one object fails at the head, as does an error status, which returns -10. A
    // record cut short or a wrong end word fails with -97 and prints nothing.
    const Case cases[] = {
        {"count 2 for 1", concat({reply_head(2), u8(16)}), -97,
         "modify_object: read head error\n"},
        {"error reply", concat({reply_head(0, 0xFFFFFFFF), kEnd}), -10,
         "modify_object: read head error\n"},
        {"truncated record", concat({reply_head(1), u8(16), words({1})}), -97, ""},
        {"wrong end", concat({reply_head(1), u8(0x80), words({1}), words({0})}), -97, ""},
    };
    for (const Case& c : cases) {
        ScriptedClient sc({c.reply}, 0x50001, true);
        ZCObject* node = zc2_new_object(sc.client(), "N9", 16);
        int errors[1];
        testing::internal::CaptureStderr();
        EXPECT_EQ(zc2_modify_object(sc.client(), 2, "DB1", 1, &node, errors), c.rc) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
        EXPECT_EQ(zc2_status(sc.client()), -1) << c.what;
        // After each failure, nothing named N9 is in the tree.
        EXPECT_EQ(in_tree(sc, "DB1", "N9"), nullptr) << c.what;
        zc2_free_object(node);
    }
}

}  // namespace
}  // namespace objects_test
