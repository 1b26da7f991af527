// Tables: column layout, row sizes, presence, name keys, signatures, and
// copying rows between tables.
#include <gtest/gtest.h>

#include <cstring>

#include "table/zc_tablet.h"
#include "tables_fixture.h"

namespace {

// Views a table handle as its ZCTablet so tests can reach the column layout through cols().
const zc::ZCTablet& tablet(const TablePtr& t) { return *zc::ZCTablet::from(t.get()); }

// Copies the current row's first cell, header bytes included, so encodings compare byte for byte;
// the table needs a current row.
Bytes cell0(const TablePtr& t) {
    const zc::ZCRow& r = *t->current;
    return Bytes(r.cells[0].data, r.cells[0].data + r.cells[0].length + r.cells[0].header);
}

// The fixed part holds ID, DS and AV: 4 + 2 + 8 = 14 bytes; the variable TM takes cell 1, so there
// are two cells. An empty row encodes as 14 + 1 bitmap byte + 2 for TM's empty header = 17.
TEST(TableLayout, FourColumnsHaveFixedPartBitmapCellsAndEncodedSize) {
    TablePtr t = four_column_table();
    const zc::ZCColumns& c = tablet(t).cols();
    EXPECT_EQ(c.fixed_size(), 14u);
    EXPECT_EQ(c.bitmap_size(), 1u);
    EXPECT_EQ(c.cell_count(), 2u);
    ASSERT_EQ(zc2_append_row(t.get()), 0);
    EXPECT_EQ(t->current->encoded_size, 17u);
    // Offsets: ID 0, DS 4, AV 6; the variable TM has its own cell.
    EXPECT_EQ(c.def(0)->offset, 0u);
    EXPECT_EQ(c.def(1)->cell, 1u);
    EXPECT_EQ(c.def(2)->offset, 4u);
    EXPECT_EQ(c.def(3)->offset, 6u);
    // A three-character text replaces header 2 + 0 bytes by header 2 + 3.
    zc2_bind_string(t.get(), 1, "abc");
    EXPECT_EQ(t->current->encoded_size, 20u);
    // Binding null text returns the cell to its empty size and marks the column null.
    zc2_bind_string(t.get(), 1, nullptr);
    EXPECT_EQ(t->current->encoded_size, 17u);
    EXPECT_EQ(zc2_column_null(t.get(), 1), 1);
}

// The variable header takes 2 bytes up to a length of 255, 3 bytes from 256 to 65535 and 5 bytes
// from 65536; for 256 bytes the row becomes base - 2 + 3 + 256. The last case, 0, checks that the
// header shrinks back.
TEST(TableLayout, VariableCellHeaderGrowsWithItsLength) {
    TablePtr t(zc2_new_table("T"));
    zc2_add_column(t.get(), "B", VALUE_BINARY, 0, 0, nullptr, nullptr);
    zc2_append_row(t.get());
    const uint32_t base = t->current->encoded_size;  // bitmap 1 + header 2
    // 70000 bytes cover the largest case.
    std::vector<uint8_t> bytes(70000, 7);
    const struct {
        int n;
        uint32_t header;
    } cases[] = {{255, 2}, {256, 3}, {65535, 3}, {65536, 5}, {0, 2}};
    for (const auto& c : cases) {
        zc2_bind_binary(t.get(), 0, bytes.data(), c.n);
        EXPECT_EQ(t->current->encoded_size, base - 2 + c.header + static_cast<uint32_t>(c.n)) << c.n;
        EXPECT_EQ(zc2_column_bytes(t.get(), 0), c.n);
    }
}

// The masked DS stores value then mask, 2 + 2 bytes, and F adds 4 since floats get no mask, giving
// 8 fixed bytes. The value 5 precedes the mask 0x00FF in the cell, and zc2_column_bytes reports
// only the 2 value bytes.
TEST(TableLayout, MaskedIntegerStoresValueThenMask) {
    TablePtr t(zc2_new_table("T"));
    zc2_add_column(t.get(), "DS", VALUE_INT16, 0, 1, nullptr, nullptr);
    zc2_add_column(t.get(), "F", VALUE_FLOAT, 0, 1, nullptr, nullptr);  // mask forced off
    EXPECT_EQ(tablet(t).cols().fixed_size(), 8u);
    zc2_append_row(t.get());
    zc2_bind_int16(t.get(), 0, 5, 0x00FF);
    EXPECT_EQ(to_hex(cell0(t)), "00 05 00 ff 00 00 00 00 01");
    EXPECT_EQ(zc2_column_bytes(t.get(), 0), 2);
    EXPECT_EQ(zc2_column_int(t.get(), 0), 5);
}

// Each case gives the length the column records and how much the fixed part grows. A string of
// length 10 takes 11 fixed bytes, one of length 300 or 0 becomes variable and records 0, a
// 255-byte binary stays fixed, an int32 ignores the given length, and null and variant columns add
// nothing to the fixed part.
TEST(TableLayout, StringAndBinaryLengthsChooseFixedOrVariable) {
    TablePtr t(zc2_new_table("T"));
    const struct {
        const char* name;
        int type, length;
        int recorded;
        uint32_t fixed_growth;
    } cases[] = {
        {"S10", VALUE_STRING, 10, 10, 11},  {"S300", VALUE_STRING, 300, 0, 0}, {"S0", VALUE_STRING, 0, 0, 0},
        {"B255", VALUE_BINARY, 255, 255, 255}, {"I32", VALUE_INT32, 99, 4, 4},   {"NUL", VALUE_NULL, 8, 0, 0},
        {"VAR", VALUE_VARIANT, 8, 0, 0},    {"BO", VALUE_BOOL, 0, 1, 1},
    };
    uint32_t fixed = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(zc2_add_column(t.get(), c.name, c.type, c.length, 0, nullptr, nullptr), 0) << c.name;
        const int i = zc2_column_count(t.get()) - 1;
        EXPECT_EQ(zc2_column_length(t.get(), i), c.recorded) << c.name;
        fixed += c.fixed_growth;
        EXPECT_EQ(tablet(t).cols().fixed_size(), fixed) << c.name;
    }
    // S300 and S0 take cells 1 and 2, leaving cell 3 to the null column.
    EXPECT_EQ(tablet(t).cols().def(5)->cell, 3u);
    EXPECT_EQ(tablet(t).cols().templates()[3].kind, 255);  // a type-0 cell
}

// Unknown types (12, -1) are refused, as is any column added once a row exists or to a null table;
// the count stays at the one accepted column.
TEST(TableLayout, AddColumnRefusesRowsAndUnknownTypes) {
    TablePtr t(zc2_new_table("T"));
    EXPECT_EQ(zc2_add_column(t.get(), "X", 12, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(zc2_add_column(t.get(), "X", -1, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(zc2_add_column(t.get(), "X", VALUE_INT32, 0, 0, nullptr, nullptr), 0);
    zc2_append_row(t.get());
    EXPECT_EQ(zc2_add_column(t.get(), "Y", VALUE_INT32, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(zc2_add_column(nullptr, "Y", VALUE_INT32, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(zc2_column_count(t.get()), 1);
}

// Name keys pack at most four characters ignoring case, so "time" and "TIMESTAMP" share a key.
// Lookup returns the first match, which leaves "Times" reachable only by index; "ti" has a
// different key and gives -1.
TEST(TableLayout, NameKeysCompareFourLettersIgnoringCase) {
    EXPECT_EQ(zc::column_name_key("ID"), 0x00004944u);
    EXPECT_EQ(zc::column_name_key("time"), zc::column_name_key("TIMESTAMP"));
    TablePtr t(zc2_new_table("T"));
    zc2_add_column(t.get(), "time", VALUE_DOUBLE, 0, 0, nullptr, nullptr);
    zc2_add_column(t.get(), "Times", VALUE_INT32, 0, 0, nullptr, nullptr);
    EXPECT_EQ(zc2_column_index(t.get(), "TIMESTAMP"), 0);
    EXPECT_EQ(zc2_column_index(t.get(), "Times"), 0);  // the second is never found by name
    EXPECT_EQ(zc2_column_index(t.get(), "ti"), -1);
    EXPECT_STREQ(zc2_column_name(t.get(), 1), "Times");
    // Names out of range, including -1, read as null.
    EXPECT_EQ(zc2_column_name(t.get(), 2), nullptr);
    EXPECT_EQ(zc2_column_name(t.get(), -1), nullptr);
}

// Table and column names longer than 31 characters keep their first 31.
TEST(TableLayout, LongNamesAreCutTo31Characters) {
    const std::string name(40, 'n');
    TablePtr t(zc2_new_table(name.c_str()));
    zc2_add_column(t.get(), name.c_str(), VALUE_INT8, 0, 0, nullptr, nullptr);
    EXPECT_EQ(std::string(zc2_column_name(t.get(), 0)), std::string(31, 'n'));
    EXPECT_EQ(std::string(tablet(t).cols().name()), std::string(31, 'n'));
}

// Equal column lists give equal signatures whatever the table name, while the same four columns in
// another order differ.
TEST(TableLayout, SignatureFollowsColumnsInOrder) {
    TablePtr a = four_column_table("A");
    TablePtr b = four_column_table("B");
    EXPECT_EQ(tablet(a).cols().signature(), tablet(b).cols().signature());
    TablePtr c(zc2_new_table("C"));
    zc2_add_column(c.get(), "TM", VALUE_STRING, 0, 0, nullptr, nullptr);
    zc2_add_column(c.get(), "ID", VALUE_INT32, 0, 0, nullptr, nullptr);
    zc2_add_column(c.get(), "DS", VALUE_INT16, 0, 0, nullptr, nullptr);
    zc2_add_column(c.get(), "AV", VALUE_DOUBLE, 0, 0, nullptr, nullptr);
    EXPECT_NE(tablet(a).cols().signature(), tablet(c).cols().signature());
    // One column "ID" int32: ((0 + 2*4) * 128 + 4) * 65536 + 1 * 0x4944.
    TablePtr d(zc2_new_table("D"));
    zc2_add_column(d.get(), "ID", VALUE_INT32, 0, 0, nullptr, nullptr);
    EXPECT_EQ(tablet(d).cols().signature(), ((8u * 128u + 4u) * 65536u) + 0x4944u);
}

// Row ids 0 to count - 1 are valid; -1 and 2 fail with -1 and leave no current row, and binds
// without a current row are ignored. After rollback one row is left, and reserving room adds no
// rows.
TEST(TableRows, SetRowidRollbackAndCursorRules) {
    TablePtr t = four_column_table();
    append_sample_row(t.get());
    append_sample_row(t.get(), "xyz");
    EXPECT_EQ(zc2_row_count(t.get()), 2);
    EXPECT_EQ(zc2_set_rowid(t.get(), 0), 0);
    EXPECT_STREQ(zc2_column_string(t.get(), 1), "ab");
    for (int64_t bad : {int64_t{-1}, int64_t{2}}) {
        EXPECT_EQ(zc2_set_rowid(t.get(), bad), -1);
        EXPECT_EQ(t->current, nullptr);
        zc2_bind_int32(t.get(), 0, 7, -1);  // no current row: nothing happens
        EXPECT_EQ(zc2_column_null(t.get(), 0), 1);
    }
    zc2_set_rowid(t.get(), 1);
    EXPECT_EQ(zc2_rollback(t.get()), 0);
    EXPECT_EQ(zc2_row_count(t.get()), 1);
    EXPECT_EQ(t->current, nullptr);  // the removed row was current
    EXPECT_EQ(zc2_rollback(nullptr), -1);
    EXPECT_EQ(zc2_reserve(t.get(), 1000), 0);
    EXPECT_EQ(zc2_row_count(t.get()), 1);
}

// The current row's text must survive a large reserve.
TEST(TableRows, ReserveKeepsTheCurrentRow) {
    TablePtr t = four_column_table();
    append_sample_row(t.get(), "kept");
    ASSERT_EQ(zc2_reserve(t.get(), 100000), 0);
    EXPECT_STREQ(zc2_column_string(t.get(), 1), "kept");
}

// A cursor made before column B is added takes no binds at all, not even for A; a cursor made
// afterwards binds normally.
TEST(TableRows, CursorMadeBeforeAColumnTakesNothing) {
    TablePtr t(zc2_new_table("T"));
    zc2_add_column(t.get(), "A", VALUE_INT32, 0, 0, nullptr, nullptr);
    ZCBaseObject* early = zc2_new_row(t.get());
    zc2_add_column(t.get(), "B", VALUE_STRING, 0, 0, nullptr, nullptr);
    zc2_bind_int32(early, 0, 5, -1);
    EXPECT_EQ(zc2_column_null(early, 0), 1);
    ZCBaseObject* later = zc2_new_row(t.get());
    zc2_bind_string(later, 1, "x");
    EXPECT_STREQ(zc2_column_string(later, 1), "x");
}

// With equal layouts the row is copied raw: same first cell bytes and same encoded size.
TEST(TableCopy, AppendBetweenEqualLayoutsCopiesRaw) {
    TablePtr src = four_column_table("S");
    append_sample_row(src.get(), "hello");
    TablePtr dst = four_column_table("D");
    ASSERT_EQ(zc2_append(dst.get(), src.get()), 0);
    EXPECT_EQ(to_hex(cell0(dst)), to_hex(cell0(src)));
    EXPECT_EQ(dst->current->encoded_size, src->current->encoded_size);
    EXPECT_STREQ(zc2_column_string(dst.get(), 1), "hello");
}

// Without equal layouts, columns match by name key ignoring case and values convert to the
// destination type: AV's double 1.5 becomes the text "1.5" and ID's 1001 an int64. Destination
// columns with no match stay null.
TEST(TableCopy, AppendByNameConvertsAndKeepsAbsence) {
    TablePtr src = four_column_table("S");
    append_sample_row(src.get(), nullptr);
    TablePtr dst(zc2_new_table("D"));
    zc2_add_column(dst.get(), "AVALUE", VALUE_STRING, 0, 0, nullptr, nullptr);  // key "AVAL" != "AV"
    zc2_add_column(dst.get(), "av", VALUE_STRING, 0, 0, nullptr, nullptr);
    zc2_add_column(dst.get(), "tm", VALUE_INT32, 0, 0, nullptr, nullptr);
    zc2_add_column(dst.get(), "Id", VALUE_INT64, 0, 0, nullptr, nullptr);
    ASSERT_EQ(zc2_append(dst.get(), src.get()), 0);
    EXPECT_EQ(zc2_column_null(dst.get(), 0), 1);
    EXPECT_STREQ(zc2_column_string(dst.get(), 1), "1.5");
    EXPECT_EQ(zc2_column_null(dst.get(), 2), 1);  // TM absent stays absent
    EXPECT_EQ(zc2_column_int(dst.get(), 3), 1001);

    // An absent int32 "ID" leaves the same-typed destination absent.
    TablePtr empty_src = four_column_table("S2");
    zc2_append_row(empty_src.get());
    TablePtr one(zc2_new_table("O"));
    zc2_add_column(one.get(), "ID", VALUE_INT32, 0, 0, nullptr, nullptr);
    ASSERT_EQ(zc2_append(one.get(), empty_src.get()), 0);
    EXPECT_EQ(zc2_column_null(one.get(), 0), 1);
}

TEST(TableCopy, MaskedSourceStoresValueAndMaskUnsigned) {
    TablePtr src(zc2_new_table("S"));
    zc2_add_column(src.get(), "DS", VALUE_INT16, 0, 1, nullptr, nullptr);
    // X has no destination column and is left out.
    zc2_add_column(src.get(), "X", VALUE_INT8, 0, 0, nullptr, nullptr);
    zc2_append_row(src.get());
    zc2_bind_int16(src.get(), 0, -2, 0xFFFF);
    TablePtr dst(zc2_new_table("D"));
    zc2_add_column(dst.get(), "DS", VALUE_INT32, 0, 1, nullptr, nullptr);
    ASSERT_EQ(zc2_append(dst.get(), src.get()), 0);
    // Value -2 as int32, the mask 0xFFFF taken unsigned.
    EXPECT_EQ(to_hex(cell0(dst)), "ff ff ff fe 00 00 ff ff 01");
}

// A variant copies with its held type, here a double, and a fixed 8-byte string copied into a
// variable one keeps its 3 characters.
TEST(TableCopy, SameTypedVariantAndFixedStringCopies) {
    TablePtr src(zc2_new_table("S"));
    zc2_add_column(src.get(), "V", VALUE_VARIANT, 0, 0, nullptr, nullptr);
    zc2_add_column(src.get(), "S", VALUE_STRING, 8, 0, nullptr, nullptr);
    zc2_append_row(src.get());
    zc2_bind_double(src.get(), 0, 2.5);
    zc2_bind_string(src.get(), 1, "abc");
    TablePtr dst(zc2_new_table("D"));
    zc2_add_column(dst.get(), "S", VALUE_STRING, 0, 0, nullptr, nullptr);
    zc2_add_column(dst.get(), "V", VALUE_VARIANT, 0, 0, nullptr, nullptr);
    ASSERT_EQ(zc2_append(dst.get(), src.get()), 0);
    EXPECT_EQ(zc2_value_type(dst.get(), 1), VALUE_DOUBLE);
    EXPECT_EQ(zc2_column_double(dst.get(), 1), 2.5);
    EXPECT_EQ(zc2_column_bytes(dst.get(), 0), 3);  // padding zeros left behind
    EXPECT_STREQ(zc2_column_string(dst.get(), 0), "abc");
}

// Each pass copies a row of t into t itself, so the source and destination share one row list
// while it grows.
TEST(TableCopy, AppendFromOwnRowAndFromCursor) {
    TablePtr t = four_column_table();
    for (int i = 0; i < 40; ++i) {
        append_sample_row(t.get(), "self");
        ASSERT_EQ(zc2_append(t.get(), t.get()), 0);  // the row list may move while copying
        EXPECT_STREQ(zc2_column_string(t.get(), 1), "self");
    }
    // A cursor from zc2_new_row works as a source too; a null source or destination gives -1.
    ZCBaseObject* cursor = zc2_new_row(t.get());
    zc2_bind_string(cursor, 1, "from cursor");
    ASSERT_EQ(zc2_append(t.get(), cursor), 0);
    EXPECT_STREQ(zc2_column_string(t.get(), 1), "from cursor");
    EXPECT_EQ(zc2_append(t.get(), nullptr), -1);
    EXPECT_EQ(zc2_append(nullptr, cursor), -1);
}

// zc2_copy_table duplicates layout, table name, column expressions and every row, including the
// one with a null TM; a null source gives null.
TEST(TableCopy, CopyTableKeepsLayoutRowsAndTexts) {
    TablePtr src = four_column_table("Point");
    zc2_add_column(src.get(), "EX", VALUE_STRING, 0, 0, "text", "expr");
    append_sample_row(src.get(), "r1");
    append_sample_row(src.get(), nullptr);
    TablePtr copy(zc2_copy_table(src.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(tablet(copy).cols().signature(), tablet(src).cols().signature());
    EXPECT_STREQ(tablet(copy).cols().name(), "Point");
    EXPECT_EQ(tablet(copy).cols().def(4)->expression, "expr");
    ASSERT_EQ(zc2_row_count(copy.get()), 2);
    zc2_set_rowid(copy.get(), 0);
    EXPECT_STREQ(zc2_column_string(copy.get(), 1), "r1");
    zc2_set_rowid(copy.get(), 1);
    EXPECT_EQ(zc2_column_null(copy.get(), 1), 1);
    EXPECT_EQ(zc2_column_double(copy.get(), 3), 1.5);
    EXPECT_EQ(zc2_copy_table(nullptr), nullptr);
}

// Each accessor reports its failure value on a null handle, with column_null reading 1, and the
// void calls return without effect.
TEST(TableNullHandles, GiveTheirFailureValues) {
    EXPECT_EQ(zc2_column_count(nullptr), 0);
    EXPECT_EQ(zc2_row_count(nullptr), 0);
    EXPECT_EQ(zc2_append_row(nullptr), -1);
    EXPECT_EQ(zc2_set_rowid(nullptr, 0), -1);
    EXPECT_EQ(zc2_new_row(nullptr), nullptr);
    EXPECT_EQ(zc2_column_index(nullptr, "A"), -1);
    EXPECT_EQ(zc2_column_null(nullptr, 0), 1);
    EXPECT_EQ(zc2_column_binary(nullptr, 0), nullptr);
    EXPECT_EQ(zc2_column_string(nullptr, 0), nullptr);
    EXPECT_EQ(zc2_column_value(nullptr, 0), nullptr);
    EXPECT_EQ(zc2_reserve(nullptr, 1), -1);
    zc2_bind_int(nullptr, 0, 1, -1);
    zc2_clear_table(nullptr);
    zc2_free_table(nullptr);
}

}  // namespace
