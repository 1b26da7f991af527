// Options of a message and their mirror fields, keys and filters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "table/zc_service.h"
#include "tables_fixture.h"

namespace {

// Each test holds its message in a MessagePtr so it is released at scope end.
MessagePtr new_message() { return MessagePtr(zc2_new_request()); }

std::string option_text(service_t* m, const char* key) {
    char buf[64];
    const char* r = zc2_get_option(m, key, buf, sizeof buf);
    return r ? std::string(r) : std::string("<none>");
}

// Setting Reqid to "42" parses it into the numeric mirror while the stored option stays a string;
// a null text clears both mirror and option. The return value is 1 for a key without a mirror
// field and 0 when a mirror is set or an option removed.
TEST(Options, TextOptionSetsItsMirror) {
    MessagePtr m = new_message();
    EXPECT_EQ(zc2_set_option(m.get(), "Reqid", "42"), 0);
    EXPECT_EQ(m->reqid, 42u);
    EXPECT_EQ(zc2_get_option_int(m.get(), "Reqid"), 42);
    EXPECT_EQ(option_text(m.get(), "Reqid"), "42");
    EXPECT_EQ(zc2_get_option_value(m.get(), "Reqid")->type, VALUE_STRING);

    EXPECT_EQ(zc2_set_option(m.get(), "Table", "Point"), 0);
    EXPECT_EQ(m->table_name, "Point");
    EXPECT_EQ(zc2_set_option(m.get(), "Table", nullptr), 0);
    EXPECT_EQ(m->table_name, "");
    EXPECT_EQ(zc2_get_option_value(m.get(), "Table"), nullptr);
    EXPECT_EQ(option_text(m.get(), "Table"), "<none>");

    EXPECT_EQ(zc2_set_option(m.get(), "Custom", "x"), 1);
    EXPECT_EQ(zc2_set_option(m.get(), "Custom", nullptr), 0);
}

// Mirrors are picked by comparing the first four bytes of the key, so "Tables" fills table_name as
// "Table" would; a key shorter than four bytes must match in full.
TEST(Options, MirrorsFollowTheFirstFourBytes) {
    const struct {
        const char* key;
        // A pointer to member lets one loop check a different string field for each key.
        std::string service_t::*field;
    } texts[] = {{"Service", &service_t::serv},  {"Tables", &service_t::table_name}, {"Action", &service_t::action},
                 {"Option", &service_t::option}, {"Order", &service_t::orde},        {"Limit", &service_t::limit},
                 {"Error", &service_t::error},   {"Key", &service_t::key_name}};
    for (const auto& c : texts) {
        MessagePtr m = new_message();
        EXPECT_EQ(zc2_set_option(m.get(), c.key, "v"), 0) << c.key;
        EXPECT_EQ((*m).*c.field, "v") << c.key;
    }
    MessagePtr m = new_message();
    EXPECT_EQ(zc2_set_option(m.get(), "Keys", "v"), 1);  // only "Key" exactly
    EXPECT_EQ(m->key_name, "");
    EXPECT_EQ(zc2_set_option(m.get(), "Tab", "v"), 1);  // a short key uses all its bytes
    EXPECT_EQ(zc2_set_option(m.get(), "Errno", "7"), 0);
    EXPECT_EQ(m->errnum, 7);
    EXPECT_EQ(m->error, "");  // "Errno" and "Error" differ in their fourth byte
    EXPECT_EQ(zc2_set_option(m.get(), "Async", "1"), 0);
    EXPECT_EQ(m->async, 1);
}

// 5000000000 exceeds 32 bits, so the option keeps VALUE_INT64 while errnum gets the low 32 bits:
// 5000000000 - 4294967296 = 705032704. A value that fits, such as 1, is stored as VALUE_INT32.
TEST(Options, IntegerOptionsKeepTheirWidthAndMirrorLow32Bits) {
    MessagePtr m = new_message();
    zc2_set_option_int(m.get(), "Errno", 5000000000LL);
    const TypedValue* v = zc2_get_option_value(m.get(), "Errno");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, VALUE_INT64);
    EXPECT_EQ(v->payload.integer, 5000000000LL);
    EXPECT_EQ(m->errnum, 705032704);
    zc2_set_option_int(m.get(), "Subscribe", 1);
    EXPECT_EQ(zc2_get_option_value(m.get(), "Subscribe")->type, VALUE_INT32);
    // With an integer, zc2_check_option sets the Reqid mirror but returns 1 for Table; with text
    // it sets only the table_name mirror and stores no option.
    EXPECT_EQ(zc2_check_option(m.get(), "Reqid", 9), 0);
    EXPECT_EQ(m->reqid, 9u);
    EXPECT_EQ(zc2_check_option(m.get(), "Table", 9), 1);
    EXPECT_EQ(zc2_check_option(m.get(), "Table", "only the mirror"), 0);
    EXPECT_EQ(m->table_name, "only the mirror");
    EXPECT_EQ(zc2_get_option_value(m.get(), "Table"), nullptr);
}

TEST(Options, ValueOptionsByType) {
    MessagePtr m = new_message();
    TypedValue big{};
    big.type = VALUE_INT64;
    big.payload.integer = 5000000000LL;
    // Typed values follow the same width rule: the option keeps 5000000000 and reqid gets the low
    // 32 bits.
    zc2_set_option_value(m.get(), "Reqid", &big);
    EXPECT_EQ(zc2_get_option_value(m.get(), "Reqid")->payload.integer, 5000000000LL);
    EXPECT_EQ(m->reqid, 705032704u);

    zc2_set_option(m.get(), "Action", "Select");
    TypedValue none{};
    // A value-initialized TypedValue removes the option and empties its mirror.
    zc2_set_option_value(m.get(), "Action", &none);
    EXPECT_EQ(zc2_get_option_value(m.get(), "Action"), nullptr);
    EXPECT_EQ(m->action, "");

    TypedValue text{};
    text.type = VALUE_STRING;
    text.payload.bytes = const_cast<char*>("7");
    // A string value is parsed into the integer mirror just as zc2_set_option text is.
    zc2_set_option_value(m.get(), "Errno", &text);
    EXPECT_EQ(m->errnum, 7);

    uint8_t raw[3] = {1, 0, 2};
    TypedValue bin{};
    bin.type = VALUE_BINARY;
    bin.length = 3;
    bin.payload.bytes = raw;
    // The message copies binary payloads, so raw may go out of scope after this call.
    zc2_set_option_value(m.get(), "Blob", &bin);
    const TypedValue* stored = zc2_get_option_value(m.get(), "Blob");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored->payload.bytes, raw);  // the message's own copy
    EXPECT_EQ(std::memcmp(stored->payload.bytes, raw, 3), 0);
    TypedValue dbl{};
    dbl.type = VALUE_DOUBLE;
    dbl.payload.real = 2.5;
    zc2_set_option_value(m.get(), "Blob", &dbl);  // replaced in place
    EXPECT_EQ(zc2_get_option_value(m.get(), "Blob")->type, VALUE_DOUBLE);
    // An array carries a count, not bytes: kept without copying from its payload.
    TypedValue arr{};
    arr.type = VALUE_ARRAY;
    arr.length = 1000;
    arr.payload.integer = 1;
    zc2_set_option_value(m.get(), "Arr", &arr);
    EXPECT_EQ(zc2_get_option_value(m.get(), "Arr")->payload.bytes, nullptr);
}

// Each typed value has its own text form: a float prints "0.1" rather than the double expansion of
// 0.1f, a double prints "0.3333333333333333", and a datetime prints empty text. Integer readings
// accept a 0x prefix ("0x1f" is 31) and a sign, and cut -7.9 toward zero to -7; a missing key
// reads as 0.
TEST(Options, TextFormsAndIntegerReadings) {
    MessagePtr m = new_message();
    TypedValue f{};
    f.type = VALUE_FLOAT;
    f.payload.real = static_cast<double>(0.1f);
    zc2_set_option_value(m.get(), "F", &f);
    TypedValue d{};
    d.type = VALUE_DOUBLE;
    d.payload.real = 1.0 / 3;
    zc2_set_option_value(m.get(), "D", &d);
    TypedValue dt{};
    dt.type = VALUE_DATETIME;
    dt.payload.real = -7.9;
    zc2_set_option_value(m.get(), "T", &dt);
    zc2_set_option(m.get(), "H", "0x1f");
    zc2_set_option(m.get(), "N", "-12");
    zc2_set_option_int(m.get(), "I", -3);
    EXPECT_EQ(option_text(m.get(), "F"), "0.1");
    EXPECT_EQ(option_text(m.get(), "D"), "0.3333333333333333");
    EXPECT_EQ(option_text(m.get(), "T"), "");
    EXPECT_EQ(option_text(m.get(), "I"), "-3");
    EXPECT_EQ(zc2_get_option_int(m.get(), "H"), 31);
    EXPECT_EQ(zc2_get_option_int(m.get(), "N"), -12);
    EXPECT_EQ(zc2_get_option_int(m.get(), "T"), -7);
    EXPECT_EQ(zc2_get_option_int(m.get(), "missing"), 0);
    // At most size - 1 characters, zero-filled.
    zc2_set_option(m.get(), "Long", "abcdefgh");
    char small[4] = {'x', 'x', 'x', 'x'};
    // Prefilled x bytes show the buffer is overwritten; only "abc" and its terminator fit in four
    // bytes.
    zc2_get_option(m.get(), "Long", small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

// zc2_set_indices picks kind 5 when a key such as 3000000000 needs more than 32 bits and kind 4
// for keys like 1 and 2. zc2_get_indices returns the count, points at the list of the current kind
// and sets the other pointer to null.
TEST(Keys, IntegerKeyKindsAndTextKeySize) {
    MessagePtr m = new_message();
    const int64_t wide[] = {1, 3000000000LL};
    zc2_set_indices(m.get(), "ID", 2, wide);
    EXPECT_EQ(m->key_kind, 5);
    const int64_t narrow[] = {1, 2};
    zc2_set_indices(m.get(), "GN", 2, narrow);
    EXPECT_EQ(m->key_kind, 4);
    int64_t* ints = nullptr;
    // A non-null sentinel proves the text pointer is really overwritten with null.
    char** texts = reinterpret_cast<char**>(1);
    EXPECT_EQ(zc2_get_indices(m.get(), &ints, &texts), 2);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(texts, nullptr);

    const std::string k31(31, 'a'), k32(32, 'b');
    const char* keys[] = {k31.c_str(), k32.c_str()};
    zc2_set_indices_string(m.get(), nullptr, 2, keys);
    EXPECT_EQ(m->key_kind, 9);
    EXPECT_EQ(m->text_key_size, 66u);
    EXPECT_EQ(m->key_name, "");  // a null key name empties the mirror ...
    EXPECT_EQ(option_text(m.get(), "Key"), "GN");  // ... but the option stays
    EXPECT_EQ(zc2_get_indices(m.get(), &ints, &texts), 2);
    EXPECT_EQ(ints, nullptr);
    EXPECT_STREQ(texts[1], k32.c_str());
}

// zc2_add_filter copies the name, so the stored pointer differs from the caller's, and refuses a
// null name with -1 without adding it. Indexes outside 0 to count - 1 give null, and
// zc2_clear_filter empties the list.
TEST(Filters, ListAndLookups) {
    MessagePtr m = new_message();
    EXPECT_EQ(zc2_add_filter(m.get(), "GN", 8, "A%", 0), 0);
    // Fields in order: name, value, op and relation.
    filter_t f{const_cast<char*>("AV"), const_cast<char*>("10"), 2, 1};
    EXPECT_EQ(zc2_add_filter_t(m.get(), &f), 0);
    EXPECT_EQ(zc2_add_filter(m.get(), nullptr, 0, "x", 0), -1);
    EXPECT_EQ(zc2_get_filter_count(m.get()), 2);
    const filter_t* g = zc2_get_filter(m.get(), 1);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "AV");
    EXPECT_NE(g->name, f.name);
    EXPECT_EQ(g->op, 2);
    EXPECT_EQ(g->relation, 1);
    EXPECT_EQ(zc2_get_filter(m.get(), -1), nullptr);
    EXPECT_EQ(zc2_get_filter(m.get(), 2), nullptr);
    zc2_clear_filter(m.get());
    EXPECT_EQ(zc2_get_filter_count(m.get()), 0);

    // Operator and relation names map to codes, relations regardless of case ("or", "And"); an
    // unknown name gives -1.
    EXPECT_EQ(zc::filter_operator_code("NOT LIKE"), 9);
    EXPECT_EQ(zc::filter_operator_code("contains"), -1);
    EXPECT_EQ(zc::filter_operator_code(">="), 4);
    EXPECT_EQ(zc::filter_relation_code("or"), 1);
    EXPECT_EQ(zc::filter_relation_code("And"), 0);
    EXPECT_EQ(zc::filter_relation_code("xor"), -1);

    auto** owned = static_cast<filter_t**>(std::malloc(sizeof(filter_t*)));
    owned[0] = static_cast<filter_t*>(std::malloc(sizeof(filter_t)));
    owned[0]->name = strdup("n");
    owned[0]->value = strdup("v");
    zc2_free_filter(owned, 1);  // the records and texts, not the array
    std::free(owned);
}

// zc2_set_table makes the message own the table and copies its name into table_name and the Table
// option. After the replacement, whose name is empty, the Table option still reads "Realtime".
// Calls with a null message or null service do nothing.
TEST(Messages, TableOwnershipAndAccessors) {
    MessagePtr m = new_message();
    ZCBaseObject* t = zc2_new_table("Realtime");
    zc2_set_table(m.get(), t);
    EXPECT_EQ(zc2_get_table(m.get()), t);
    EXPECT_EQ(m->table_name, "Realtime");
    EXPECT_EQ(option_text(m.get(), "Table"), "Realtime");
    zc2_set_table(m.get(), nullptr);  // detached: the caller has it back
    EXPECT_EQ(zc2_get_table(m.get()), nullptr);
    zc2_set_table(m.get(), t);
    zc2_set_table(m.get(), zc2_new_table(""));  // replaces (and frees) the first
    EXPECT_EQ(option_text(m.get(), "Table"), "Realtime");
    EXPECT_EQ(zc2_get_errno(m.get()), 0);
    EXPECT_STREQ(zc2_get_error(m.get()), "");
    EXPECT_EQ(zc2_has_wall(m.get()), 0);
    zc2_set_table(nullptr, nullptr);
    zc2_free_service(nullptr);
}

// zc2_make_uuid ignores letter case and treats '.' and '/' alike, as the equal pairs show; an
// empty or null name gives 0.
TEST(Messages, MakeUuid) {
    const struct {
        const char* name;
        uint64_t id;
    } cases[] = {{"abc", 0x1EF9B64200112752ULL}, {"ABC", 0x1EF9B64200112752ULL}, {"a.b", 0x1EF980A300111D98ULL},
                 {"A/B", 0x1EF980A300111D98ULL}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(static_cast<uint64_t>(zc2_make_uuid(c.name)), c.id) << c.name;
    EXPECT_EQ(zc2_make_uuid(nullptr), 0);
}

}  // namespace
