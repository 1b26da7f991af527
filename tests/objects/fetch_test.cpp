// Objects by id and by name, ids by name, against a scripted server: the
// request bytes, per-item refusals, and the failure messages and cleanup.
#include <gtest/gtest.h>

#include "objects_fixture.h"

namespace objects_test {
namespace {

// A point record reused by several replies; its id 0x00200010 matches the first id these tests
// request.
const Bytes kPointA = point_record(0x00200010, "AI01", kN1, 0, "degC", 50.0f, "inlet");

// The slots start as 1-pointers and 7s, so each test can tell which entries a call wrote and which
// it left alone.
struct Slots {
    ZCObject* objects[3] = {reinterpret_cast<ZCObject*>(1), reinterpret_cast<ZCObject*>(1),
                            reinterpret_cast<ZCObject*>(1)};
    int errors[3] = {7, 7, 7};
    int ids[3] = {7, 7, 7};
    // Frees every slot a call overwrote. Overwritten slots may hold nullptr, which zc2_free_object
    // accepts (see NullObjects).
    ~Slots() {
        for (ZCObject* o : objects)
            if (o != reinterpret_cast<ZCObject*>(1)) zc2_free_object(o);
    }
};

TEST(ObjectsById, SecondRefused) {
    // Entries come back in request order: first the point for the first id, then an error entry
    // whose word 0xFFFFFFF6 reads as -10 in 32 bits.
    ScriptedClient sc({concat({reply_head(2), u8(32), kPointA, u8(0x80), words({0xFFFFFFF6}),
                               kEnd})});
    const int ids[] = {0x00200010, 0x00200011};
    Slots s;
    ASSERT_EQ(zc2_get_object_byid(sc.client(), 2, ids, s.objects, s.errors), 0);
    ASSERT_NE(s.objects[0], nullptr);
    // The refused id gets a null object and the server's code, while the call as a whole returns
    // 0.
    EXPECT_EQ(s.objects[1], nullptr);
    EXPECT_EQ(s.errors[0], 0);
    EXPECT_EQ(s.errors[1], -10);
    EXPECT_EQ(text_of(s.objects[0], "PN"), "AI01");
    EXPECT_EQ(zc2_object_get_int(s.objects[0], "ND"), kN1);
    sc.finish();
    ASSERT_EQ(sc.requests.size(), 1u);
    EXPECT_EQ(sc.requests[0],
              concat({request_head(110, 0x22, 1, 0, 2), words({0x00200010, 0x00200011}), kEnd}));
}

TEST(ObjectsById, DatabaseNumberOfFirstId) {
    // The error word 5 is passed into errors[0] unchanged.
    ScriptedClient sc({concat({reply_head(1), u8(0x80), words({5}), kEnd})});
    const int ids[] = {0x00600005};
    Slots s;
    ASSERT_EQ(zc2_get_object_byid(sc.client(), 1, ids, s.objects, s.errors), 0);
    EXPECT_EQ(s.errors[0], 5);
    sc.finish();
    // The head's database number comes from the first id: 0x00600005 shifted right by 21 bits is
    // 3.
    EXPECT_EQ(sc.requests.at(0),
              concat({request_head(110, 0x22, 3, 0, 1), words({0x00600005}), kEnd}));
}

TEST(ObjectsById, EmptyAndNegativeCounts) {
    ScriptedClient sc({});
    Slots s;
    // A count of 0 succeeds with no exchange; a negative count returns -1.
    EXPECT_EQ(zc2_get_object_byid(sc.client(), 0, s.ids, s.objects, s.errors), 0);
    EXPECT_EQ(zc2_get_object_byid(sc.client(), -1, s.ids, s.objects, s.errors), -1);
    EXPECT_EQ(s.objects[0], reinterpret_cast<ZCObject*>(1));  // untouched
    sc.finish();
    EXPECT_TRUE(sc.late.empty());
}

// Failures after the head: the message, every slot null (also one that was
// read before the failure), the connection broken.
TEST(ObjectsById, FailuresLeaveNoObject) {
    struct Case {
        const char* what;
        Bytes reply;
        int rc;
        const char* message;
    };
    // The reply count must equal the number of ids, so 1 against 2 fails at the head. An error
    // status also fails at the head, here with -10, and on this path the connection still ends up
    // broken.
    const Case cases[] = {
        {"count 1 for 2", concat({reply_head(1), u8(32), kPointA, kEnd}), -97,
         "get_object: read head error\n"},
        {"error reply", concat({reply_head(0, 0xFFFFFFFF), kEnd}), -10,
         "get_object: read head error\n"},
        {"wrong end", concat({reply_head(2), u8(32), kPointA, u8(0x80), words({1}), words({0})}),
         -97, "get_object: read end error\n"},
        {"truncated second", concat({reply_head(2), u8(32), kPointA, u8(32), words({1})}), -97,
         "get_object: read end error\n"},
        {"no class", concat({reply_head(2), u8(32), kPointA, u8(50), kPointA, kEnd}), -97,
         "get_object: read end error\n"},
    };
    for (const Case& c : cases) {
        ScriptedClient sc({c.reply}, 0x50001, true);
        const int ids[] = {0x00200010, 0x00200011};
        Slots s;
        testing::internal::CaptureStderr();
        EXPECT_EQ(zc2_get_object_byid(sc.client(), 2, ids, s.objects, s.errors), c.rc) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
        // Slot 0 is cleared too, even in the later cases where its record was read before the
        // failure came.
        EXPECT_EQ(s.objects[0], nullptr) << c.what;
        EXPECT_EQ(s.objects[1], nullptr) << c.what;
        EXPECT_EQ(zc2_status(sc.client()), -1) << c.what;
    }
}

TEST(ObjectsByName, RequestCarriesUpperCasedNames) {
    // The error entry comes first here, so slot 0 is refused and slot 1 gets the point.
    ScriptedClient sc({concat({reply_head(2), u8(0x80), words({0xFFFFFFF6}), u8(32), kPointA,
                               kEnd})});
    ZCGroup* g = zc2_new_group();
    zc2_add_group_point(g, "db1.n1.ai02");
    zc2_add_group_point(g, "DB1.N1.ai01");
    Slots s;
    ASSERT_EQ(zc2_get_object_byname(sc.client(), g, s.objects, s.errors), 0);
    EXPECT_EQ(s.objects[0], nullptr);
    EXPECT_EQ(s.errors[0], -10);
    ASSERT_NE(s.objects[1], nullptr);
    EXPECT_EQ(s.errors[1], 0);
    // Only as many slots as the group holds are written.
    EXPECT_EQ(s.errors[2], 7);  // beyond the group: untouched
    zc2_free_group(g);
    sc.finish();
    // A lone server (empty server list): the head's database number is -1.
    EXPECT_EQ(sc.requests.at(0), concat({request_head(110, 0x22, 0xFFFF, 1, 2),
                                         str16("DB1.N1.AI02"), str16("DB1.N1.AI01"), kEnd}));
}

TEST(ObjectsByName, FailureMessages) {
    // The reply stops inside the first record, so the read fails at the end stage.
    ScriptedClient sc({concat({reply_head(1), u8(32), words({1})})}, 0x50001, true);
    ZCGroup* g = zc2_new_group();
    zc2_add_group_point(g, "DB1.N1.AI01");
    Slots s;
    testing::internal::CaptureStderr();
    EXPECT_EQ(zc2_get_object_byname(sc.client(), g, s.objects, s.errors), -97);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "get_object: read end error\n");
    EXPECT_EQ(s.objects[0], nullptr);
    // On this failure the error slot gets -1, as well as the object slot being cleared.
    EXPECT_EQ(s.errors[0], -1);
    zc2_free_group(g);
}

TEST(ObjectsIdByName, IdsInGroupOrder) {
    // Ids come back in group order; 0xFFFFFFFF for the unknown name is stored as -1.
    ScriptedClient sc({concat({reply_head(2), words({0x00200010, 0xFFFFFFFF}), kEnd})});
    ZCGroup* g = zc2_new_group();
    zc2_add_group_point(g, "db1.n1.ai01");
    zc2_add_group_point(g, "db1.n1.none");
    Slots s;
    ASSERT_EQ(zc2_get_id_byname(sc.client(), g, s.ids), 0);
    EXPECT_EQ(s.ids[0], 0x00200010);
    EXPECT_EQ(s.ids[1], -1);
    EXPECT_EQ(s.ids[2], 7);
    zc2_free_group(g);
    sc.finish();
    // Ids by name use kind 0x21 with the same head layout as objects by name, and the names go out
    // upper-cased.
    EXPECT_EQ(sc.requests.at(0), concat({request_head(110, 0x21, 0xFFFF, 1, 2),
                                         str16("DB1.N1.AI01"), str16("DB1.N1.NONE"), kEnd}));
}

TEST(ObjectsIdByName, FailureMessages) {
    // A count of 3 for two names fails at the head. A bad end word, or a reply cut short after one
    // id, fails at the end.
    const std::pair<Bytes, const char*> cases[] = {
        {concat({reply_head(3), words({1, 2}), kEnd}), "get_id: read head error\n"},
        {concat({reply_head(2), words({1, 2}), words({0})}), "get_id: read end error\n"},
        {concat({reply_head(2), words({1})}), "get_id: read end error\n"},
    };
    for (const auto& [reply, message] : cases) {
        ScriptedClient sc({reply}, 0x50001, true);
        ZCGroup* g = zc2_new_group();
        zc2_add_group_point(g, "A");
        zc2_add_group_point(g, "B");
        Slots s;
        testing::internal::CaptureStderr();
        EXPECT_EQ(zc2_get_id_byname(sc.client(), g, s.ids), -97);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
        EXPECT_EQ(zc2_status(sc.client()), -1);
        zc2_free_group(g);
    }
}

TEST(ObjectsByName, EmptyGroupSendsNothing) {
    ScriptedClient sc({});
    ZCGroup* g = zc2_new_group();
    Slots s;
    EXPECT_EQ(zc2_get_object_byname(sc.client(), g, s.objects, s.errors), 0);
    EXPECT_EQ(zc2_get_id_byname(sc.client(), g, s.ids), 0);
    // An empty group returns 0 from both calls and leaves every id slot as it was.
    EXPECT_EQ(s.ids[0], 7);
    zc2_free_group(g);
    sc.finish();
    EXPECT_TRUE(sc.late.empty());
}

}  // namespace
}  // namespace objects_test
