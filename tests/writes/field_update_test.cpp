// Field updates byte for byte: acknowledge and inhibit as the field "AS"
// under a mask, descriptors chosen from the queries' items, the switch to
// names, refusals before anything is sent, and the reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/zc_client.h"
#include "support/scripted_session.h"

namespace {

// Reply: head, a word that is not interpreted, one code per object, end.
Bytes update_reply(std::initializer_list<int32_t> codes) {
    // The count in the head is the number of codes given.
    Wire w;
    w.reply(static_cast<uint32_t>(codes.size())).u32(0xDEADBEEF);
    for (int32_t c : codes) w.i32(c);
    return w.end().bytes;
}

// The "AS" descriptor of acknowledge and inhibit: type int, 4 bytes, mask.
Wire& as_descriptor(Wire& w) { return w.u32(1).u8('A').u8('S').u8(3).u8(4).u8(1); }

// Acknowledge sends field AS by id with head flags 0x0200; after the ids and a zero 16-bit word,
// each object carries value 0 and mask 0x20 as two big-endian 32-bit integers. The call returns 0
// although the second object's code is -10, which lands in results.
TEST(AlarmAck, AcknowledgeByIdSendsValueZeroUnderMask0x20) {
    const int ids[] = {0x00600005, 0x00600006};
    ScriptedSession f;
    f.start({}, {{update_reply({0, -10})}});
    int results[2] = {9, 9};
    EXPECT_EQ(zc2_alarm_ack_byid(f.client, 2, ids, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], -10);
    f.finish();
    Wire w;
    w.head(120, 0x28, 3, 0x0200, 2);
    as_descriptor(w).i32(ids[0]).i32(ids[1]).u16(0);
    w.raw({0, 0, 0, 0, 0, 0, 0, 0x20}).raw({0, 0, 0, 0, 0, 0, 0, 0x20});
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0], w.end().bytes);
}

// Any nonzero inhibit sets value 0x40 under mask 0x40, and 0x80000000 shows the top bit alone is
// enough. Zero sends value 0 under the same mask, clearing the bit.
TEST(AlarmAck, InhibitSetsAndReleasesBit0x40) {
    struct Case {
        unsigned int inhibit;
        Bytes record;
    };
    const std::vector<Case> cases = {
        {1, {0, 0, 0, 0x40, 0, 0, 0, 0x40}},
        {0x80000000u, {0, 0, 0, 0x40, 0, 0, 0, 0x40}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0x40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inhibit);
        const int id = 0x00200007;
        ScriptedSession f;
        f.start({}, {{update_reply({0})}});
        int result = 9;
        EXPECT_EQ(zc2_alarm_inhibit_byid(f.client, 1, &id, c.inhibit, &result), 0);
        EXPECT_EQ(result, 0);
        f.finish();
        Wire w;
        w.head(120, 0x28, 1, 0x0200, 1);
        as_descriptor(w).i32(id).u16(0).raw(c.record);
        ASSERT_EQ(f.requests.size(), 1u);
        EXPECT_EQ(f.requests[0], w.end().bytes);
    }
}

// By name: flags 0x0201, the group's (upper-cased) names as keys.
TEST(AlarmAck, ByNameSendsTheGroupsNames) {
    ZCGroup* g = zc2_new_group();
    zc2_add_group_point(g, "unit1.boiler.drum_lvl");
    zc2_add_group_point(g, "X.Y.Z");
    ScriptedSession f;
    // Two scripted replies for the two requests; the empty group sends nothing, so the request
    // count stays 2.
    f.start({}, {{update_reply({1, 2})}, {update_reply({3, 4})}});
    int results[2] = {};
    EXPECT_EQ(zc2_alarm_ack_byname(f.client, g, results), 0);
    EXPECT_EQ(zc2_alarm_inhibit_byname(f.client, g, 1, results), 0);
    // The inhibit reply's codes overwrite those left by the acknowledge.
    EXPECT_EQ(results[0], 3);
    EXPECT_EQ(results[1], 4);
    ZCGroup* empty = zc2_new_group();
    EXPECT_EQ(zc2_alarm_ack_byname(f.client, empty, results), 0);
    zc2_free_group(empty);
    zc2_free_group(g);
    f.finish();
    ASSERT_EQ(f.requests.size(), 2u);
    Wire w;
    w.head(120, 0x28, 0x7FF, 0x0201, 2);
    as_descriptor(w).str("UNIT1.BOILER.DRUM_LVL").str("X.Y.Z").u16(0);
    w.raw({0, 0, 0, 0, 0, 0, 0, 0x20}).raw({0, 0, 0, 0, 0, 0, 0, 0x20});
    EXPECT_EQ(f.requests[0], w.end().bytes);
}

// Queries owned by the test.
class Queries {
public:
    ZCObject* by_id(int id) { return keep(zc2_new_query_byid(nullptr, id)); }
    ZCObject* by_name(const char* name) { return keep(zc2_new_query_byname(nullptr, name)); }
    ~Queries() {
        for (ZCObject* q : all_) zc2_free_object(q);
    }
    std::vector<ZCObject*> all_;

private:
    ZCObject* keep(ZCObject* q) {
        all_.push_back(q);
        return q;
    }
};

// Each code's descriptor follows the count: AS goes out as type 3, 4 bytes, mask flag 1, and DS,
// set through set_short, as type 2, 2 bytes, no mask. Per object the values follow in code order,
// AS value and mask and then DS, so -2 appears as 0xFFFE.
TEST(FieldUpdate, TwoCodesSendTwoDescriptorsAndValuesInOrder) {
    Queries q;
    ZCObject* a = q.by_id(0x00400001);
    ZCObject* b = q.by_id(0x00400002);
    zc2_object_set_int_mask(a, "AS", 0x12345, 0x60);
    zc2_object_set_int_mask(b, "AS", 7, 0x01);
    zc2_object_set_short(a, "DS", -2);
    zc2_object_set_short(b, "DS", 3);
    ZCObject* objects[] = {a, b};
    ScriptedSession f;
    f.start({}, {{update_reply({0, 0})}});
    int results[2] = {5, 5};
    EXPECT_EQ(zc2_update(f.client, "AS,DS", 2, objects, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    f.finish();
    Wire w;
    w.head(120, 0x28, 2, 0, 2).u32(2);
    w.u8('A').u8('S').u8(3).u8(4).u8(1).u8('D').u8('S').u8(2).u8(2).u8(0);
    w.i32(0x00400001).i32(0x00400002).u16(0);
    w.i32(0x12345).i32(0x60).u16(0xFFFE);
    w.i32(7).i32(0x01).u16(3);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0], w.end().bytes);
}

// Items of different types under one code: the field takes the largest;
// the item that raised it set the mask flag, and a later item without a
// mask sends all ones. A double or text field carries no mask.
TEST(FieldUpdate, MixedItemTypesTakeTheLargestType) {
    Queries q;
    ZCObject* a = q.by_id(1);
    ZCObject* b = q.by_id(2);
    // Worked through: KZ is a masked int in a and a plain int in b, so it stays a 4-byte masked
    // int and b sends mask -1. ED mixes a masked int with a double, so it becomes an 8-byte double
    // without mask and a's 1 goes out as 1.0. EX mixes a 1500-character string with an int, so it
    // becomes text: the string is cut to 1023 characters and b's 12 is sent as "12".
    zc2_object_set_int_mask(a, "KZ", 5, 0x0F);
    zc2_object_set_int(b, "KZ", -1000);
    zc2_object_set_int_mask(a, "ED", 1, 0x0F);
    zc2_object_set_double(b, "ED", 2.5);
    zc2_object_set_string(a, "EX", std::string(1500, 'x').c_str());
    zc2_object_set_int(b, "EX", 12);
    ZCObject* objects[] = {a, b};
    ScriptedSession f;
    f.start({}, {{update_reply({0, 0})}});
    int results[2];
    EXPECT_EQ(zc2_update(f.client, "KZ,ED,EX", 2, objects, results), 0);
    f.finish();
    Wire w;
    w.head(120, 0x28, 0, 0, 2).u32(3);
    w.u8('K').u8('Z').u8(3).u8(4).u8(1);
    w.u8('E').u8('D').u8(7).u8(8).u8(0);
    w.u8('E').u8('X').u8(6).u8(0).u8(0);
    w.i32(1).i32(2).u16(0);
    w.i32(5).i32(0x0F).f64(1.0).str(std::string(1023, 'x'));
    w.i32(-1000).i32(-1).f64(2.5).str("12");
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0], w.end().bytes);
}

// The second object has no id: every object goes by name, the first with
// its empty name; the flags gain bit 0 and keep the caller's other bits.
TEST(FieldUpdate, ObjectWithoutIdSwitchesToNames) {
    Queries q;
    ZCObject* a = q.by_id(5);
    ZCObject* b = q.by_name("DB1.N1.P1");
    zc2_object_set_byte(a, "KZ", 1);
    // A byte field keeps the low 8 bits: 300 goes out as 44.
    zc2_object_set_byte(b, "KZ", 300);
    ZCObject* objects[] = {a, b};
    ScriptedSession f;
    f.start({}, {{update_reply({-10, 0})}});
    int results[2];
    // The caller's flags 0x0030 go out as 0x0031 once names are used.
    EXPECT_EQ(zc2_update_(f.client, 0x0030, "KZ", 2, objects, results), 0);
    EXPECT_EQ(results[0], -10);
    f.finish();
    Wire w;
    w.head(120, 0x28, 0x7FF, 0x0031, 2).u32(1).u8('K').u8('Z').u8(1).u8(1).u8(0);
    w.str("").str("DB1.N1.P1").u16(0).u8(1).u8(44);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0], w.end().bytes);
}

// Each refused case returns -10, leaves results untouched and sends nothing: codes that are not
// two letters, an empty code, a trailing comma, null codes, a null object, a code missing in one
// object, an object with neither id nor name, names requested for an object without one, and a
// list of 129 codes.
TEST(FieldUpdate, MalformedRequestsAreRefusedBeforeSending) {
    Queries q;
    ZCObject* a = q.by_id(5);
    ZCObject* named = q.by_name("A.B");
    ZCObject* nameless = q.by_id(-1);
    zc2_object_set_int(a, "AS", 1);
    zc2_object_set_int(a, "DS", 1);
    zc2_object_set_int(named, "AS", 1);
    zc2_object_set_int(nameless, "AS", 1);
    std::string many;
    for (int i = 0; i < 129; ++i) many += i ? ",AS" : "AS";
    struct Case {
        const char* codes;
        std::vector<ZCObject*> objects;
        int flags;
    };
    const std::vector<Case> cases = {
        {"A,DS", {a}, 0},         {"ABC", {a}, 0},           {"", {a}, 0},
        {"AS,", {a}, 0},          {nullptr, {a}, 0},         {"AS", {a, nullptr}, 0},
        {"AS,DS", {a, named}, 0},  // "DS" missing in the second object
        {"AS", {nameless}, 0},    {"AS", {named, a}, 1},      // by name: every object needs one
        {many.c_str(), {a}, 0},
    };
    ScriptedSession f;
    f.start({}, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes ? c.codes : "(null)");
        std::vector<ZCObject*> objects = c.objects;
        int results[2] = {7, 7};
        EXPECT_EQ(zc2_update_(f.client, c.flags, c.codes, static_cast<int>(objects.size()),
                              objects.data(), results),
                  -10);
        EXPECT_EQ(results[0], 7);
    }
    // Zero objects is no work and returns 0; a null object array with a nonzero count returns -1;
    // the connection status stays 0 throughout.
    int results[1];
    ZCObject* objects[] = {a};
    EXPECT_EQ(zc2_update(f.client, "AS", 0, objects, results), 0);
    EXPECT_EQ(zc2_update(f.client, "AS", 1, nullptr, results), -1);
    EXPECT_EQ(zc2_status(f.client), 0);
    f.finish();
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.late.empty());
}

// Acknowledge and inhibit both return -11 against these server versions before any request is
// sent, and leave the result untouched.
TEST(FieldUpdate, OlderServersAreRefusedBeforeSending) {
    for (uint32_t version : {0x30200u, 0x3FFFFu}) {
        SCOPED_TRACE(version);
        PeerSetup setup;
        setup.version = version;
        ScriptedSession f;
        f.start(setup, {});
        const int id = 5;
        int result = 7;
        EXPECT_EQ(zc2_alarm_ack_byid(f.client, 1, &id, &result), -11);
        EXPECT_EQ(zc2_alarm_inhibit_byid(f.client, 1, &id, 1, &result), -11);
        EXPECT_EQ(result, 7);
        f.finish();
        EXPECT_TRUE(f.requests.empty());
        EXPECT_TRUE(f.late.empty());
    }
}

TEST(FieldUpdate, RepliesThatDoNotFitBreakTheConnection) {
    struct Case {
        const char* name;
        Bytes reply;
        int rc;
        std::string message;
    };
    // "wrong count" announces 2 codes for a one-object request and fails at the head; the others
    // stop before the uninterpreted word or before the codes, or give a wrong end marker, and fail
    // at the end check with -97.
    const std::vector<Case> cases = {
        {"error head", Wire().reply(0, 0xFFFFFFFF).end().bytes, -10, "update_field: read head error\n"},
        {"wrong count", update_reply({0, 0}), -97, "update_field: read head error\n"},
        {"no word", Wire().reply(1).bytes, -97, "update_field: read end erorr\n"},
        {"short codes", Wire().reply(1).u32(0).bytes, -97, "update_field: read end erorr\n"},
        {"wrong end", Wire().reply(1).u32(0).i32(0).u32(0).bytes, -97, "update_field: read end erorr\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSession f;
        f.start({}, {{c.reply, false, true}});
        const int id = 5;
        int result = 0;
        int rc = 0;
        EXPECT_EQ(captured_stderr([&] { rc = zc2_alarm_ack_byid(f.client, 1, &id, &result); }), c.message);
        EXPECT_EQ(rc, c.rc);
        // As with alarm reads, a broken reply sets state -1 and the next call returns -98.
        EXPECT_EQ(f.client->primary->state, -1);
        EXPECT_EQ(zc2_alarm_ack_byid(f.client, 1, &id, &result), -98);
    }
}

// Alarm records written: the type byte once, then id, time, status and
// value per point; codes per point in the reply.
TEST(AlarmWrite, RecordsFollowTheTypeByte) {
    // With 4-byte times, 1000.75 goes out as 1000; values go out as 16-bit integers keeping the
    // low bits, so 70000 becomes 0x1170 (70000 - 65536 = 4464) and -1 becomes 0xFFFF.
    const int ids[] = {0x00600005, 9};
    const double t[] = {1000.75, 2000};
    const short s[] = {0x0101, 2};
    const double v[] = {70000, -1};
    ScriptedSession f;
    PeerSetup setup;
    setup.double_times = false;
    f.start(setup, {{Wire().reply(2).i32(0).i32(-10).end().bytes}});
    int results[2] = {7, 7};
    // The two leading 2s are the count in the head and the type byte sent once before the records.
    EXPECT_EQ(zc2_update_alarm(f.client, 2, 2, ids, t, s, v, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], -10);
    f.finish();
    Wire w;
    w.head(120, 0x2A, 3, 0, 2).u8(2);
    w.i32(ids[0]).u32(1000).u16(0x0101).u16(0x1170);
    w.i32(9).u32(2000).u16(2).u16(0xFFFF);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0], w.end().bytes);
}

}  // namespace
