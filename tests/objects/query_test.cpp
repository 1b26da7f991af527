// Query objects: free field values by two-letter code, each with the type
// of its setter and an optional mask, read back through the same exports
// as class-laid-out objects.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "schema/zc_object_handle.h"
#include "schema/zc_query.h"
#include "zcapi4.h"

namespace {

// Wraps a query handle made with no client, defaulting to id 5; q() converts the handle back to
// its ZCQuery.
struct Query {
    ZCObject* handle;
    explicit Query(int id = 5) : handle(zc2_new_query_byid(nullptr, id)) {}
    ~Query() { zc2_free_object(handle); }
    const ZCQuery& q() const { return *static_cast<ZCQuery*>(zc_objects::from_handle(handle)); }
    std::string text(const char* code, int length = 64) const {
        // The buffer starts full of 'z', and c_str stops at the first zero, so only what the
        // export wrote up to its terminator counts.
        std::string buffer(static_cast<size_t>(length), 'z');
        if (zc2_object_get_string(handle, code, buffer.data(), length) != 0) return "<missing>";
        return buffer.c_str();
    }
};

TEST(ObjectsQuery, Identity) {
    Query by_id(5);
    EXPECT_EQ(by_id.q().point_id(), 5);
    EXPECT_EQ(by_id.q().point_name(), "");
    EXPECT_STREQ(by_id.q().given_type_name(), "Query");
    ZCObject* by_name = zc2_new_query_byname(nullptr, "DB1.N1.P1");
    ASSERT_NE(by_name, nullptr);
    const auto* q = static_cast<ZCQuery*>(zc_objects::from_handle(by_name));
    // A by-name query has point id -1; a by-id query has an empty name.
    EXPECT_EQ(q->point_id(), -1);
    EXPECT_EQ(q->point_name(), "DB1.N1.P1");
    zc2_free_object(by_name);
    // 259 characters are accepted and 260 refused, so the name limit lies between them.
    const std::string longest(259, 'P');
    ZCObject* fits = zc2_new_query_byname(nullptr, longest.c_str());
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(static_cast<ZCQuery*>(zc_objects::from_handle(fits))->point_name(), longest);
    zc2_free_object(fits);
    EXPECT_EQ(zc2_new_query_byname(nullptr, (longest + "P").c_str()), nullptr);
    EXPECT_EQ(zc2_new_query_byname(nullptr, nullptr), nullptr);
}

// One value per setter, read back as int, double and text.
TEST(ObjectsQuery, SettersAndReaders) {
    struct Case {
        const char* what;
        void (*set)(ZCObject*);
        int type;
        int as_int;
        double as_double;
        const char* as_text;
    };
    // Type codes per setter are byte 1, short 2, int 3, text 6 and double 7. Setters keep the low
    // bits: byte 300 is 300 - 256 = 44, byte 0xFF is -1, and short 0x18000 keeps 0x8000, which is
    // -32768. Reading a double as an int cuts -2.75 to -2, and 1e300 gives INT_MIN.
    const Case cases[] = {
        {"byte 300", [](ZCObject* o) { zc2_object_set_byte(o, "KZ", 300); }, 1, 44, 44, "44"},
        {"byte 0xFF", [](ZCObject* o) { zc2_object_set_byte(o, "KZ", 0xFF); }, 1, -1, -1, "-1"},
        {"short", [](ZCObject* o) { zc2_object_set_short(o, "KZ", 0x18000); }, 2, -32768, -32768,
         "-32768"},
        {"int", [](ZCObject* o) { zc2_object_set_int(o, "KZ", INT_MIN); }, 3, INT_MIN, INT_MIN,
         "-2147483648"},
        {"double", [](ZCObject* o) { zc2_object_set_double(o, "KZ", -2.75); }, 7, -2, -2.75,
         "-2.75"},
        {"double 13 digits", [](ZCObject* o) { zc2_object_set_double(o, "KZ", 1.0 / 3); }, 7, 0,
         1.0 / 3, "0.3333333333333"},
        {"huge double", [](ZCObject* o) { zc2_object_set_double(o, "KZ", 1e300); }, 7, INT_MIN,
         1e300, "1e+300"},
        {"text", [](ZCObject* o) { zc2_object_set_string(o, "KZ", "12.5"); }, 6, 0, 0, "12.5"},
        {"null text", [](ZCObject* o) { zc2_object_set_string(o, "KZ", nullptr); }, 6, 0, 0, ""},
    };
    // A fresh query per case, so each case finds only its own KZ item.
    for (const Case& c : cases) {
        Query q;
        c.set(q.handle);
        const ZCQuery::Item* item = q.q().find_item("KZ");
        ASSERT_NE(item, nullptr) << c.what;
        EXPECT_EQ(item->type, c.type) << c.what;
        // Every plain setter leaves the mask at -1.
        EXPECT_EQ(item->mask, -1) << c.what;
        EXPECT_EQ(zc2_object_get_int(q.handle, "KZ"), c.as_int) << c.what;
        EXPECT_DOUBLE_EQ(zc2_object_get_double(q.handle, "KZ"), c.as_double) << c.what;
        EXPECT_EQ(q.text("KZ"), c.as_text) << c.what;
    }
}

TEST(ObjectsQuery, MaskAndOverwrite) {
    Query q;
    zc2_object_set_int_mask(q.handle, "AS", 0x12345, 32);
    EXPECT_EQ(zc2_object_get_int(q.handle, "AS"), 0x12345);
    EXPECT_EQ(q.q().find_item("AS")->mask, 32);
    zc2_object_set_int(q.handle, "AS", 1);  // a plain setter clears the mask
    EXPECT_EQ(q.q().find_item("AS")->mask, -1);
    zc2_object_set_string(q.handle, "ED", "abc");
    // Setting a double over the text keeps one item per code, so two items remain.
    zc2_object_set_double(q.handle, "ED", 1.5);  // the text is dropped
    EXPECT_EQ(q.text("ED"), "1.5");
    EXPECT_FALSE(q.q().find_item("ED")->text.has_value());
    EXPECT_EQ(q.q().items().size(), 2u);
}

TEST(ObjectsQuery, CodesAreTheFirstTwoCharacters) {
    Query q;
    zc2_object_set_int(q.handle, "ASX", 9);
    EXPECT_EQ(zc2_object_get_int(q.handle, "AS"), 9);
    zc2_object_set_int(q.handle, "A", 4);
    EXPECT_EQ(q.q().find_item("A")->integer, 4);
    // The first character fills the high byte and the second the low, so "A" alone gives 'A' * 256
    // = 16640; empty or null gives 0.
    EXPECT_EQ(ZCQuery::field_code("A"), 'A' * 256);
    EXPECT_EQ(ZCQuery::field_code("\xff\x01"), 0xFF01);
    EXPECT_EQ(ZCQuery::field_code(""), 0);
    EXPECT_EQ(ZCQuery::field_code(nullptr), 0);
    // "ASX" was stored under AS, so two items remain: AS and A.
    EXPECT_EQ(q.q().items().size(), 2u);
}

TEST(ObjectsQuery, MissingCodes) {
    Query q;
    int32_t status = 0;
    // A code never set reads as 0 with status -1.
    EXPECT_EQ(q.q().get_double("DB", &status), 0.0);
    EXPECT_EQ(status, -1);
    status = 0;
    EXPECT_EQ(q.q().get_int("DB", &status), 0);
    EXPECT_EQ(status, -1);
    char buffer[4] = "abc";
    EXPECT_EQ(q.q().get_string("DB", buffer, sizeof buffer), -1);
    // get_string on an unknown code still clears the buffer's first byte.
    EXPECT_EQ(buffer[0], '\0');
}

// Texts are cut to the buffer; numbers are cut the same way instead of
// being written past its end.
TEST(ObjectsQuery, TextsAndNumbersBoundedByLength) {
    Query q;
    zc2_object_set_string(q.handle, "ED", "ABCDEF");
    // The length includes the terminator: 4 leaves "ABC", and 1 leaves only the terminator.
    EXPECT_EQ(q.text("ED", 4), "ABC");
    EXPECT_EQ(q.text("ED", 1), "");
    zc2_object_set_int(q.handle, "ID", -123456789);
    EXPECT_EQ(q.text("ID", 4), "-12");
    zc2_object_set_double(q.handle, "TV", 1.0 / 3);
    EXPECT_EQ(q.text("TV", 6), "0.333");
    char guard[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // With length 3 only "0." and its terminator are written, so guard[3] keeps its 'x'.
    EXPECT_EQ(zc2_object_get_string(q.handle, "TV", guard, 3), 0);
    EXPECT_STREQ(guard, "0.");
    EXPECT_EQ(guard[3], 'x');
}

}  // namespace
