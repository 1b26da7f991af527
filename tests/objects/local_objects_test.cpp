// The exports that need no exchange: the databases copied from the tree,
// local objects and their accessors, copying, freeing arrays, groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "objects_fixture.h"
#include "schema/zc_object_handle.h"

namespace objects_test {
namespace {

TEST(ObjectsDatabase, CopiesInIdOrder) {
    ScriptedClient sc({});
    int count = -1;
    ZCObject** objects = nullptr;
    // The databases come from the client's tree, so no request is needed and late stays empty
    // below.
    ASSERT_EQ(zc2_get_database(sc.client(), &count, &objects), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(text_of(objects[0], "PN"), "DB1");
    EXPECT_EQ(text_of(objects[1], "PN"), "DB2");
    // A point's ID text shows the low 21 bits of its id; a database's ID text is its number.
    EXPECT_EQ(text_of(objects[1], "ID"), "2");  // a database shows its number
    EXPECT_EQ(zc2_get_object_type(objects[0]), 1);
    // Copies: changing one leaves the tree alone.
    zc2_object_set_string(objects[0], "PN", "XX");
    // After the copy is renamed XX, DB1 is still found by its name in the tree.
    EXPECT_NE(sc.plant().tree->find_child_by_name("DB1"), nullptr);
    zc2_free_list(count, objects);
    sc.finish();
    EXPECT_TRUE(sc.late.empty());
}

TEST(ObjectsDatabase, NoTreeNoChildrenNotConnected) {
    ScriptedClient sc({});
    int count = -1;
    // Seeded with its own address to detect whether the call writes objects.
    ZCObject** objects = reinterpret_cast<ZCObject**>(&count);
    sc.plant().tree->remove_child("DB1");
    sc.plant().tree->remove_child("DB2");
    EXPECT_EQ(zc2_get_database(sc.client(), &count, &objects), 0);
    EXPECT_EQ(count, 0);
    // With no databases, the list pointer is left as it was, whereas zc2_get_child writes nullptr
    // for an empty reply.
    EXPECT_EQ(objects, reinterpret_cast<ZCObject**>(&count));  // untouched
    sc.primary().tree.reset();
    // Without a tree the call returns -11; with a broken connection it returns -98.
    EXPECT_EQ(zc2_get_database(sc.client(), &count, &objects), -11);
    sc.primary().mark_broken();
    EXPECT_EQ(zc2_get_database(sc.client(), &count, &objects), -98);
}

TEST(ObjectsNew, PointOfKind32) {
    ScriptedClient sc({});
    // The name is upper-cased, and RT and ID start at 0.
    ZCObject* point = zc2_new_object(sc.client(), "ai01", 32);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(zc2_get_object_type(point), 32);
    EXPECT_EQ(text_of(point, "PN"), "AI01");
    EXPECT_EQ(zc2_object_get_int(point, "RT"), 0);
    EXPECT_EQ(zc2_object_get_int(point, "ID"), 0);
    // 32 + 256 is 288, whose low byte is 32.
    ZCObject* other = zc2_new_object(sc.client(), "x", 32 + 256);  // only the low byte counts
    EXPECT_EQ(zc2_get_object_type(other), 32);
    EXPECT_EQ(zc2_new_object(sc.client(), "x", 33), nullptr);  // no such class
    EXPECT_EQ(zc2_new_object(nullptr, "x", 32), nullptr);
    zc2_free_object(point);
    zc2_free_object(other);
    // Once the connection's scheme is cleared, creation fails even for kind 32.
    sc.primary().scheme.reset();
    EXPECT_EQ(zc2_new_object(sc.client(), "x", 32), nullptr);
}

TEST(ObjectsAccessors, NullObjects) {
    char buffer[8] = "junk";
    // Every getter returns -1 on a null object, and zc2_object_get_string also clears the buffer.
    EXPECT_EQ(zc2_object_get_int(nullptr, "ID"), -1);
    EXPECT_EQ(zc2_object_get_double(nullptr, "ID"), -1.0);
    EXPECT_EQ(zc2_object_get_string(nullptr, "ID", buffer, sizeof buffer), -1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(zc2_get_object_type(nullptr), -1);
    EXPECT_EQ(zc2_object_copy(nullptr, nullptr), -1);
    // The setters and both frees take null without effect.
    zc2_object_set_byte(nullptr, "ID", 1);
    zc2_object_set_short(nullptr, "ID", 1);
    zc2_object_set_int(nullptr, "ID", 1);
    zc2_object_set_int_mask(nullptr, "ID", 1, 2);
    zc2_object_set_double(nullptr, "ID", 1);
    zc2_object_set_string(nullptr, "ID", "1");
    zc2_free_object(nullptr);
    zc2_free_list(3, nullptr);
}

TEST(ObjectsAccessors, ClassObjectThroughTheExports) {
    auto scheme = make_scheme();
    // Built straight from a class of the test scheme, with no client, so the exports are exercised
    // on their own.
    ZCObject* p = zc_objects::to_handle(new ZCObjectImpl(scheme->class_of_kind(32)));
    zc2_object_set_string(p, "PN", "AI01");
    zc2_object_set_double(p, "TV", 2.5);
    zc2_object_set_int(p, "ND", kN1);
    // 0x103 stored through the byte setter reads back as 3, its low byte.
    zc2_object_set_byte(p, "RT", 0x103);
    zc2_object_set_short(p, "ID", 0x12345);  // the field is an int: all 32 bits
    zc2_object_set_int_mask(p, "ND", kN2, 0);  // the mask means nothing here
    EXPECT_EQ(text_of(p, "PN"), "AI01");
    EXPECT_DOUBLE_EQ(zc2_object_get_double(p, "TV"), 2.5);
    // Reading the double 2.5 as an int gives 2.
    EXPECT_EQ(zc2_object_get_int(p, "TV"), 2);
    EXPECT_EQ(zc2_object_get_int(p, "ND"), kN2);
    EXPECT_EQ(zc2_object_get_int(p, "RT"), 3);
    EXPECT_EQ(zc2_object_get_int(p, "ID"), 0x12345);
    // An unknown field reads as 0 through get_int, but makes get_string return -1.
    EXPECT_EQ(zc2_object_get_int(p, "ZZ"), 0);
    char buffer[4] = "abc";
    EXPECT_EQ(zc2_object_get_string(p, "ZZ", buffer, sizeof buffer), -1);
    EXPECT_EQ(buffer[0], '\0');  // set before the lookup
    // A 4-byte buffer holds three characters and the terminator, so AI01 comes back as AI0 and the
    // call returns 0.
    EXPECT_EQ(zc2_object_get_string(p, "PN", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "AI0");
    // A null buffer or a size of 0 is refused with -1.
    EXPECT_EQ(zc2_object_get_string(p, "PN", nullptr, 4), -1);
    EXPECT_EQ(zc2_object_get_string(p, "PN", buffer, 0), -1);
    zc2_free_object(p);
}

TEST(ObjectsCopy, KindsMustMatch) {
    auto scheme = make_scheme();
    ZCObject* node = zc_objects::to_handle(new ZCObjectImpl(scheme->class_of_kind(16)));
    ZCObject* point = zc_objects::to_handle(new ZCObjectImpl(scheme->class_of_kind(32)));
    ZCObject* other = zc_objects::to_handle(new ZCObjectImpl(scheme->class_of_kind(32)));
    zc2_object_set_string(point, "PN", "AI01");
    zc2_object_set_string(point, "EU", "bar");
    zc2_object_set_string(point, "ED", "long");
    zc2_object_set_string(other, "PN", "AI02");
    // Copying a point onto a node returns 1 and leaves the target unchanged.
    EXPECT_EQ(zc2_object_copy(point, node), 1);
    EXPECT_EQ(text_of(node, "PN"), "");
    EXPECT_EQ(zc2_object_copy(point, other), 0);
    EXPECT_EQ(text_of(other, "PN"), "AI02");  // the name is never copied
    EXPECT_EQ(text_of(other, "EU"), "bar");
    EXPECT_EQ(text_of(other, "ED"), "long");
    // A query made with a null client has type -1 and cannot be copied from.
    ZCObject* query = zc2_new_query_byid(nullptr, 1);
    EXPECT_EQ(zc2_object_copy(query, other), -1);
    EXPECT_EQ(zc2_get_object_type(query), -1);
    for (ZCObject* o : {node, point, other, query}) zc2_free_object(o);
}

// Under ASan a list freed twice, or not at all, is reported.
TEST(ObjectsFreeList, CountZeroFreesNothing) {
    auto scheme = make_scheme();
    // The array is malloc'd because, by the ASan rule above, zc2_free_list must release the array
    // itself as well as its objects.
    auto** list = static_cast<ZCObject**>(std::malloc(2 * sizeof(ZCObject*)));
    list[0] = zc_objects::to_handle(new ZCObjectImpl(scheme->class_of_kind(16)));
    list[1] = nullptr;  // null entries are skipped
    // Count 0 must release nothing; otherwise the count-2 call after it would free the array a
    // second time.
    zc2_free_list(0, list);
    zc2_free_list(2, list);
    auto** empty = static_cast<ZCObject**>(std::malloc(sizeof(ZCObject*)));
    empty[0] = reinterpret_cast<ZCObject*>(0x1);  // a negative count destroys nothing
    // The entry 0x1 is not an object. With a count of -1 the array still has to be released, while
    // that entry is left untouched.
    zc2_free_list(-1, empty);
}

TEST(ObjectsGroup, UpperCasedDuplicatesKept) {
    ZCGroup* g = zc2_new_group();
    ASSERT_NE(g, nullptr);
    // Names are upper-cased, yet ab.cd and AB.CD are both kept, so a group allows duplicates.
    zc2_add_group_point(g, "ab.cd");
    zc2_add_group_point(g, "AB.CD");
    zc2_add_group_point(g, "\xe4x");
    // A null name adds nothing, so the size is 3.
    zc2_add_group_point(g, nullptr);
    EXPECT_EQ(zc2_group_size(g), 3);
    EXPECT_EQ(zc2_group_size(nullptr), 0);
    zc2_free_group(g);
    zc2_free_group(nullptr);
}

}  // namespace
}  // namespace objects_test
