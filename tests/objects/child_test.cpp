// zc2_get_child and zc2_get_child_idname against a scripted server: the
// request bytes, the entry markers, the error reply that keeps the
// connection, and replies that must fail without trusting their counts.
#include <gtest/gtest.h>

#include "objects_fixture.h"

namespace objects_test {
namespace {

// The node-children request: command 110, kind 0x25, DB1's database number 1, then the node's id
// kN1 and the end marker. The id-and-name variant in PairsFromTheReply uses kind 0x24 instead.
const Bytes kChildRequestN1 =
    concat({request_head(110, 0x25, 1, 0, 1), words({static_cast<uint32_t>(kN1)}), kEnd});

TEST(ObjectsChild, NodeRequestAndMarkers) {
    // One record kept, one marked 17 (dropped), one error entry.
    ScriptedClient sc({concat({reply_head(3), u8(32), point_record(0x00200010, "AI01", kN1, 0,
                                                                   "degC", 150.0f, "inlet"),
                               u8(17), node_record(0x00200011, "GONE", kN1, ""),
                               u8(0x80), words({0xFFFFFFF6}), kEnd})});
    int count = -1;
    ZCObject** objects = nullptr;
    // The lower-case "db1.n1" still resolves, so name parts are matched without regard to case.
    ASSERT_EQ(zc2_get_child(sc.client(), "db1.n1", &count, &objects), 0);
    ASSERT_EQ(count, 1);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(zc2_get_object_type(objects[0]), 32);
    EXPECT_EQ(text_of(objects[0], "PN"), "AI01");
    // 0x00200010 keeps only its low 21 bits, 0x10, which prints as 16.
    EXPECT_EQ(text_of(objects[0], "ID"), "16");  // a point shows its low 21 bits
    EXPECT_EQ(text_of(objects[0], "EU"), "degC");
    EXPECT_EQ(text_of(objects[0], "ED"), "inlet");
    EXPECT_DOUBLE_EQ(zc2_object_get_double(objects[0], "TV"), 150.0);
    // Status stays 0: neither the dropped entry nor the refused entry breaks the connection.
    EXPECT_EQ(zc2_status(sc.client()), 0);
    zc2_free_list(count, objects);
    sc.finish();
    ASSERT_EQ(sc.requests.size(), 1u);
    EXPECT_EQ(sc.requests[0], kChildRequestN1);
}

TEST(ObjectsChild, DatabaseItemIsItsId) {
    ScriptedClient sc({concat({reply_head(0), kEnd})});
    int count = -1;
    // objects is seeded with a non-null value, so the check below proves that an empty reply
    // writes nullptr over the caller's pointer.
    ZCObject** objects = reinterpret_cast<ZCObject**>(&count);  // must be overwritten
    ASSERT_EQ(zc2_get_child(sc.client(), "DB2", &count, &objects), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(objects, nullptr);
    sc.finish();
    ASSERT_EQ(sc.requests.size(), 1u);
    // A bare database name sends that database's own id, with its number 2 in the head.
    EXPECT_EQ(sc.requests[0], concat({request_head(110, 0x25, 2, 0, 1),
                                      words({static_cast<uint32_t>(kDb2)}), kEnd}));
}

TEST(ObjectsChild, UnresolvableNamesSendNothing) {
    // Each name fails resolution: too many parts, an unknown database, an unknown node, or an
    // empty part.
    for (const char* name : {"DB1.N1.P1", "NODB", "DB1.N9", ".X", "DB1."}) {
        ScriptedClient sc({});
        int count = -1;
        ZCObject** objects = nullptr;
        EXPECT_EQ(zc2_get_child(sc.client(), name, &count, &objects), -10) << name;
        EXPECT_EQ(zc2_get_child_idname(sc.client(), name, &count, &objects), -10) << name;
        // count is written as 0 even though both calls fail.
        EXPECT_EQ(count, 0);
        sc.finish();
        // Nothing reached the server for any of these names.
        EXPECT_TRUE(sc.late.empty()) << name;
    }
}

TEST(ObjectsChild, ErrorReplyKeepsConnection) {
    // The first scripted reply carries the error status 0xFFFFFFFF; the second is a plain empty
    // reply used by the retry.
    ScriptedClient sc({concat({reply_head(0, 0xFFFFFFFF), kEnd}),
                       concat({reply_head(0), kEnd})});
    int count = -1;
    ZCObject** objects = nullptr;
    EXPECT_EQ(zc2_get_child(sc.client(), "DB1", &count, &objects), -10);
    EXPECT_EQ(count, 0);
    // After the refusal the connection still reports 0, so the next call reads the second scripted
    // reply and succeeds.
    EXPECT_EQ(zc2_status(sc.client()), 0);
    EXPECT_EQ(zc2_get_child(sc.client(), "DB1", &count, &objects), 0);
    sc.finish();
    EXPECT_EQ(sc.requests.size(), 2u);
}

// Each reply is malformed in one way; the call fails with -97, hands out
// nothing and leaves the connection broken.
TEST(ObjectsChild, MalformedRepliesBreakTheConnection) {
    // Each case is cut or corrupted at a different point. The four-billion count comes with only
    // one entry, so the call must fail on the short data rather than size anything by that count.
    // Marker 40 names no class, and 41 characters exceed the text's width.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"error status then another word", concat({reply_head(0, 0xFFFFFFFF), words({0})})},
        {"wrong magic", concat({words({0x10203041, 0, 0}), kEnd})},
        {"count of 4 billion, one entry",
         concat({reply_head(0xFFFFFFFF), u8(16), node_record(kN1, "N1", kDb1, "")})},
        {"no class for the marker", concat({reply_head(1), u8(40), node_record(1, "X", 0, "")})},
        {"long text over its width",
         concat({reply_head(1), u8(16), node_record(kN1, "N1", kDb1, std::string(41, 'x')), kEnd})},
        {"wrong end", concat({reply_head(1), u8(16), node_record(kN1, "N1", kDb1, ""),
                              words({0x10203041})})},
        {"truncated record", concat({reply_head(1), u8(16), words({1})})},
    };
    for (const auto& [what, reply] : cases) {
        // A fresh client for each case, with version 0x50001, so one broken connection does not
        // carry over to the next.
        ScriptedClient sc({reply}, 0x50001, true);
        int count = -1;
        // Seeded non-null as in DatabaseItemIsItsId, so the nullptr below shows the call cleared
        // it.
        ZCObject** objects = reinterpret_cast<ZCObject**>(&count);
        EXPECT_EQ(zc2_get_child(sc.client(), "DB1", &count, &objects), -97) << what;
        EXPECT_EQ(count, 0) << what;
        EXPECT_EQ(objects, nullptr) << what;
        // Status -1 is the broken state. The -10 refusal in ErrorReplyKeepsConnection leaves 0
        // instead.
        EXPECT_EQ(zc2_status(sc.client()), -1) << what;
    }
}

TEST(ObjectsChildIdName, PairsFromTheReply) {
    const std::string sixty(60, 'L');
    // Three entries, each an id word followed by a name. The entry with id 0xFFFFFFFF is left out,
    // so count is 2. The 60-character name passes, while NameOf61BytesFails shows 61 does not.
    ScriptedClient sc({concat({reply_head(3), words({static_cast<uint32_t>(kN1)}), str16("n1"),
                               words({0xFFFFFFFF}), words({0x00200007}), str16(sixty), kEnd})});
    int count = -1;
    ZCObject** objects = nullptr;
    ASSERT_EQ(zc2_get_child_idname(sc.client(), "DB1", &count, &objects), 0);
    ASSERT_EQ(count, 2);
    // Entries of this reply become objects of type 14.
    EXPECT_EQ(zc2_get_object_type(objects[0]), 14);
    EXPECT_EQ(zc2_object_get_int(objects[0], "ID"), kN1);
    EXPECT_EQ(text_of(objects[0], "PN"), "n1");  // as the server sent it
    EXPECT_EQ(zc2_object_get_int(objects[1], "ID"), 0x00200007);
    EXPECT_EQ(text_of(objects[1], "PN"), sixty);
    zc2_free_list(count, objects);
    sc.finish();
    ASSERT_EQ(sc.requests.size(), 1u);
    EXPECT_EQ(sc.requests[0], concat({request_head(110, 0x24, 1, 0, 1),
                                      words({static_cast<uint32_t>(kDb1)}), kEnd}));
}

TEST(ObjectsChildIdName, NameOf61BytesFails) {
    // The same shape as the good case, except the second name has 61 characters; the whole call
    // fails instead of dropping that entry.
    ScriptedClient sc({concat({reply_head(2), words({1}), str16("A"), words({2}),
                               str16(std::string(61, 'L')), kEnd})},
                      0x50001, true);
    int count = -1;
    ZCObject** objects = nullptr;
    EXPECT_EQ(zc2_get_child_idname(sc.client(), "DB1", &count, &objects), -97);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(objects, nullptr);
    EXPECT_EQ(zc2_status(sc.client()), -1);
}

TEST(ObjectsChild, NotConnectedSendsNothing) {
    ScriptedClient sc({});
    // With the primary marked broken, both calls return -98, and no reply is scripted for them.
    sc.primary().mark_broken();
    int count = -1;
    ZCObject** objects = nullptr;
    EXPECT_EQ(zc2_get_child(sc.client(), "DB1", &count, &objects), -98);
    EXPECT_EQ(zc2_get_child_idname(sc.client(), "DB1", &count, &objects), -98);
}

}  // namespace
}  // namespace objects_test
