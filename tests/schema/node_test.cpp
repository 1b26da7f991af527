// Children of tree nodes.
#include <gtest/gtest.h>

#include "schema/zc_node.h"
#include "schema_fixture.h"

using namespace schema_test;

namespace {

// Counts destructions, so ownership is visible.
int g_destroyed = 0;
// Each destruction bumps the global counter, so a test can tell whether the tree or the caller
// destroyed a child.
struct Counted : ZCObjectImpl {
    using ZCObjectImpl::ZCObjectImpl;
    ~Counted() override { ++g_destroyed; }
};

// Returned as unique_ptr<ZCObjectImpl> because add_child takes that exact type by reference and
// sets it to null when it takes ownership.
std::unique_ptr<ZCObjectImpl> child(const ZCClass* cls, const char* name, int32_t id) {
    auto c = std::make_unique<Counted>(cls);
    c->set_string("PN", name);
    c->set_id(id);
    return c;
}

// Children use kind 16 and the database and root use kind 1. SetUp resets the counter because
// g_destroyed is shared by every test in the file.
class SchemaNodeTest : public ::testing::Test {
protected:
    std::unique_ptr<ZCClass> cls = node_class(0x30200, 16);
    std::unique_ptr<ZCClass> db_cls = node_class(0x30200, 1);
    void SetUp() override { g_destroyed = 0; }
};

// given_type_name reports "Database" while type_name stays "Object". On success, add_child moves
// the child out and leaves the caller's pointer null.
TEST_F(SchemaNodeTest, AddFindListAndCount) {
    ZCDatabase db(db_cls.get());
    EXPECT_STREQ(db.given_type_name(), "Database");
    EXPECT_STREQ(db.type_name(), "Object");
    // Added in neither name nor ID order, so both listings below must really sort.
    const std::pair<const char*, int32_t> kids[] = {{"W3", 30}, {"A1", 20}, {"ab", 10}};
    for (auto [name, id] : kids) {
        auto c = child(cls.get(), name, id);
        ASSERT_TRUE(db.add_child(c));
        EXPECT_EQ(c, nullptr);
    }
    EXPECT_EQ(db.child_count(), 3);
    // The query is upper-cased before lookup, so "w3" finds "W3". A stored lower-case name such as
    // "ab" can therefore never be matched by name, only by ID.
    EXPECT_EQ(db.find_child_by_name("w3")->id(), 30) << "upper-cased before lookup";
    EXPECT_EQ(db.find_child_by_name("ab"), nullptr) << "lower-case names are never found";
    EXPECT_EQ(db.find_child_by_id(10)->name(), "ab");
    EXPECT_EQ(db.find_child_by_id(11), nullptr);

    std::vector<ZCObjectImpl*> by_name, by_id;
    db.list_children(by_name, false);
    db.list_children(by_id, true);
    ASSERT_EQ(by_name.size(), 3u);
    // Name order is byte order, so upper-case "A1" and "W3" come before lower-case "ab".
    EXPECT_EQ(by_name[0]->name(), "A1");
    EXPECT_EQ(by_name[1]->name(), "W3");
    EXPECT_EQ(by_name[2]->name(), "ab");
    ASSERT_EQ(by_id.size(), 3u);
    EXPECT_EQ(by_id[0]->id(), 10);
    EXPECT_EQ(by_id[2]->id(), 30);
}

// A refused duplicate name leaves the pointer with the caller and registers nothing under its ID.
// The counter reaching 1 only after reset shows the tree neither destroyed it nor the accepted
// first child.
TEST_F(SchemaNodeTest, TakenNameLeavesOwnershipWithTheCaller) {
    ZCRoot root(db_cls.get());
    auto first = child(cls.get(), "N1", 1);
    auto again = child(cls.get(), "N1", 2);
    ASSERT_TRUE(root.add_child(first));
    EXPECT_FALSE(root.add_child(again));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(root.find_child_by_id(2), nullptr);
    again.reset();
    EXPECT_EQ(g_destroyed, 1);
}

// A second child with ID 5 is still added and listed, but the ID lookup keeps returning the first.
// Removing B destroys it (counter 1) and leaves A's ID entry in place.
TEST_F(SchemaNodeTest, TakenIdKeepsTheChildOutOfTheIdMapOnly) {
    ZCDatabase db(db_cls.get());
    auto a = child(cls.get(), "A", 5);
    auto b = child(cls.get(), "B", 5);
    ASSERT_TRUE(db.add_child(a));
    ASSERT_TRUE(db.add_child(b));
    EXPECT_EQ(db.child_count(), 2);
    EXPECT_EQ(db.find_child_by_id(5)->name(), "A");
    std::vector<ZCObjectImpl*> by_id;
    db.list_children(by_id, true);
    EXPECT_EQ(by_id.size(), 2u) << "every child is listed";
    db.remove_child("B");
    EXPECT_EQ(db.find_child_by_id(5)->name(), "A") << "B's removal leaves A's ID entry";
    EXPECT_EQ(g_destroyed, 1);
}

// Removal matches the name exactly, so "w3" removes nothing. After the child's ID changes from 7
// to 8 inside the tree, removing "W3" must still clear the entry under 7, the ID it had when
// added.
TEST_F(SchemaNodeTest, RemoveIsExactAndDestroys) {
    ZCDatabase db(db_cls.get());
    auto c = child(cls.get(), "W3", 7);
    ZCObjectImpl* raw = c.get();
    ASSERT_TRUE(db.add_child(c));
    db.remove_child("w3");
    EXPECT_EQ(db.child_count(), 1) << "no case change on removal";
    raw->set_id(8);  // the ID changed while in the tree
    db.remove_child("W3");
    EXPECT_EQ(db.child_count(), 0);
    EXPECT_EQ(db.find_child_by_id(7), nullptr) << "no entry left pointing at the destroyed child";
    EXPECT_EQ(g_destroyed, 1);
}

// The inner scope ends with root destroying db and db destroying n. Only n is a Counted, so the
// count of 1 proves destruction reaches two levels down.
TEST_F(SchemaNodeTest, DatabaseAndRootDestroyTheirChildren) {
    {
        auto root = std::make_unique<ZCRoot>(db_cls.get());
        auto db = std::make_unique<ZCDatabase>(db_cls.get());
        db->set_string("PN", "DB1");
        auto n = child(cls.get(), "N1", 1);
        ASSERT_TRUE(db->add_child(n));
        // Moved into the base-class pointer type because add_child accepts only
        // unique_ptr<ZCObjectImpl>.
        std::unique_ptr<ZCObjectImpl> as_child = std::move(db);
        ASSERT_TRUE(root->add_child(as_child));
        EXPECT_EQ(root->find_child_by_name("db1")->find_child_by_name("n1")->id(), 1);
    }
    EXPECT_EQ(g_destroyed, 1);
}

// A plain ZCObjectImpl refuses children and keeps the pointer with the caller. Every query answers
// empty: zero count, null lookups and an untouched output vector.
TEST_F(SchemaNodeTest, PlainObjectsHaveNoChildren) {
    ZCObjectImpl obj(cls.get());
    auto c = child(cls.get(), "N1", 1);
    EXPECT_FALSE(obj.add_child(c));
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(obj.child_count(), 0);
    EXPECT_EQ(obj.find_child_by_name("N1"), nullptr);
    EXPECT_EQ(obj.find_child_by_id(1), nullptr);
    std::vector<ZCObjectImpl*> none;
    obj.list_children(none, true);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(obj.reserved_zero(), 0);
}

}  // namespace
