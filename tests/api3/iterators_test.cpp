// Iterators: walking and reading a scripted response by column name, and
// filling a request column by column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "response_bytes.h"
#include "support/scripted_session.h"
#include "zcapi4.h"

namespace {

using namespace api3test;

// "ID" int32, "Id" int32, "GN" string, "EC" int32: fixed part ID 0, Id 4,
// EC 8, presence byte at 12, GN after it.
const std::vector<Col> kCols = {{"ID", 4, 4, 0}, {"Id", 4, 4, 4}, {"GN", 9, 0, 13}, {"EC", 4, 4, 8}};

// Builds the 12-byte fixed part with each value as a 4-byte big-endian word at the offsets kCols
// gives.
Bytes fixed(uint32_t id, uint32_t id2, uint32_t ec) {
    Bytes b;
    be32(b, id);
    be32(b, id2);
    be32(b, ec);
    return b;
}

// Two batches, so reading crosses a batch boundary after row 2; row 2's EC 0xFFFFFFF6 reads as -10
// as a signed int32, and row 3's empty name goes with presence byte 0x0b instead of 0x0f.
Bytes three_rows() {
    return join({header(kCols),
                 batch({row(fixed(1001, 1, 0), 0x0f, {"W3.P1"}), row(fixed(1002, 2, 0xFFFFFFF6), 0x0f, {"W3.P22"})}),
                 batch({row(fixed(1003, 3, 5), 0x0b, {""})}), kEnd});
}

class Iterate : public ::testing::Test {
protected:
    // One exchange against a server that answers `reply`.
    ZC3Iterator* run(const Bytes& reply) {
        // One scripted reply, answered to a single commit of a modify-value request.
        session.start({}, {{reply}});
        result = zc3_commit(session.client, zc3_modify_value());
        return it = zc3_result_iterator(result);
    }
    void TearDown() override {
        // Frees in reverse order of creation: iterator, then result, then the scripted session.
        zc3_free_iterator(it);
        zc3_free_result(result);
        session.finish();
    }
    ScriptedSession session;
    ZC3Result* result = nullptr;
    ZC3Iterator* it = nullptr;
};

TEST_F(Iterate, ThreeRowsInTwoBatches) {
    ASSERT_NE(run(three_rows()), nullptr);
    struct Want {
        int id;
        std::string name;
        int ec;
    };
    const Want want[] = {{1001, "W3.P1", 0}, {1002, "W3.P22", -10}, {1003, "", 5}};
    std::vector<int> moves;
    for (size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        int id = -1;
        char name[16] = "?";
        // The lower-case "id" still finds column ID, since names are compared after upper-casing.
        EXPECT_EQ(zc3_iterator_get_int(it, "id", &id), 0);
        EXPECT_EQ(id, want[r].id);
        EXPECT_EQ(zc3_iterator_get_id(it, &id), 0);
        EXPECT_EQ(id, want[r].id);
        if (want[r].name.empty()) {
            // Row 3's name is absent, so reading it fails with -10 rather than giving an empty
            // text.
            EXPECT_EQ(zc3_iterator_get_name(it, name, sizeof name), -10) << "absent text";
        } else {
            EXPECT_EQ(zc3_iterator_get_name(it, name, sizeof name), 0);
            EXPECT_EQ(name, want[r].name);
        }
        EXPECT_EQ(zc3_iterator_error(it), want[r].ec);
        moves.push_back(zc3_iterator_next(it));
    }
    // Each move to a further row returns 0, including the move across the batch boundary; the move
    // past row 3 returns 1.
    EXPECT_EQ(moves, (std::vector<int>{0, 0, 1}));
    // The last row stays current after the end was reported; a further
    // move leaves no row.
    int id = 0;
    // After the end was reported, row 3 is still readable; one more move leaves no row, getters
    // return -10 and next keeps returning 1.
    EXPECT_EQ(zc3_iterator_get_id(it, &id), 0);
    EXPECT_EQ(id, 1003);
    EXPECT_EQ(zc3_iterator_next(it), 1);
    EXPECT_EQ(zc3_iterator_get_id(it, &id), -10);
    EXPECT_EQ(zc3_iterator_next(it), 1);
}

TEST_F(Iterate, NamesMatchExactlyAfterUpperCasing) {
    ASSERT_NE(run(three_rows()), nullptr);
    int v = 77;
    // "Id" upper-cases to "ID": the column named Id is never read.
    EXPECT_EQ(zc3_iterator_get_int(it, "Id", &v), 0);
    EXPECT_EQ(v, 1001);
    struct Miss {
        const char* name;
    };
    // No prefix, longer name, trailing space or empty name matches, and each failed read leaves
    // its output untouched.
    for (const char* name : {"I", "IDX", "GN ", "", "XX"}) {
        SCOPED_TRACE(name);
        int x = 77;
        double d = 77;
        char text[8] = "keep";
        EXPECT_EQ(zc3_iterator_get_int(it, name, &x), -10);
        EXPECT_EQ(zc3_iterator_get_double(it, name, &d), -10);
        EXPECT_EQ(zc3_iterator_get_string(it, name, text, sizeof text), -10);
        EXPECT_EQ(x, 77);
        EXPECT_EQ(d, 77);
        EXPECT_STREQ(text, "keep");
    }
    // A null output pointer or a null iterator fails with -10.
    EXPECT_EQ(zc3_iterator_get_int(it, "ID", nullptr), -10);
    EXPECT_EQ(zc3_iterator_get_int(nullptr, "ID", &v), -10);
    EXPECT_EQ(zc3_iterator_get_string(it, nullptr, nullptr, 0), -10);
}

TEST_F(Iterate, TextsCopyOnlyWithTheirZero) {
    ASSERT_NE(run(three_rows()), nullptr);
    struct Case {
        int length;
        int rc;
    };
    // "W3.P1" is 5 characters, so the copy needs room for 6 with its zero; 5, 0 and -1 fail and
    // leave "keep" in place.
    for (Case c : {Case{5, -10}, Case{6, 0}, Case{0, -10}, Case{-1, -10}}) {
        SCOPED_TRACE(c.length);
        char text[8] = "keep";
        EXPECT_EQ(zc3_iterator_get_string(it, "gn", text, c.length), c.rc);
        EXPECT_STREQ(text, c.rc == 0 ? "W3.P1" : "keep");
    }
    double d = 0;
    // An integer column can be read as a double.
    EXPECT_EQ(zc3_iterator_get_double(it, "ID", &d), 0);
    EXPECT_EQ(d, 1001.0);
}

TEST_F(Iterate, ResponseWithoutTableHasNoRows) {
    // The reply carries a header without columns, so the first move reports the end at once and
    // the iterator's error still reads 0.
    ASSERT_NE(run(header({}, -10)), nullptr);
    int v = 0;
    ZC3Statistic s{};
    EXPECT_EQ(zc3_iterator_next(it), 1);
    EXPECT_EQ(zc3_iterator_get_int(it, "ID", &v), -10);
    EXPECT_EQ(zc3_iterator_get_statistic(it, &s), -10);
    EXPECT_EQ(zc3_iterator_error(it), 0);
}

TEST_F(Iterate, StatisticFillsTheFieldsItsColumnsHave) {
    // "MAXV", "MAXTIME", "MINTIME", "AVGV" as doubles; no "MINV".
    const std::vector<Col> cols = {{"MAXV", 7, 8, 0}, {"MAXTIME", 7, 8, 8}, {"MINTIME", 7, 8, 16}, {"AVGV", 7, 8, 24}};
    Bytes f;
    for (double d : {9.5, 4600.9, -1000.9, 3.25}) real(f, d);
    ASSERT_NE(run(join({header(cols), batch({row(f, 0x0f, {})}), kEnd})), nullptr);
    // Distinct starting values show which fields the call wrote; min_value keeps 4 because no MINV
    // column exists.
    ZC3Statistic s{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(zc3_iterator_get_statistic(it, &s), 0);
    // time takes MINTIME's full value, while max_time and min_time are truncated toward zero:
    // 4600.9 gives 4600 and -1000.9 gives -1000.
    EXPECT_EQ(s.time, -1000.9);
    EXPECT_EQ(s.max_value, 9.5);
    EXPECT_EQ(s.max_time, 4600);
    EXPECT_EQ(s.min_value, 4.0) << "no MINV column: unchanged";
    EXPECT_EQ(s.min_time, -1000);
    EXPECT_EQ(s.average, 3.25);
    EXPECT_EQ(zc3_iterator_get_statistic(it, nullptr), -10);
}

TEST(RequestIterator, TemplateThenRowsInColumnOrder) {
    service_t* q = zc3_modify_info(nullptr, 1);
    ZC3Iterator* it = zc3_request_iterator(q);
    ASSERT_NE(it, nullptr);
    // Before the first next, each set adds a named column to the template: ID as int32 and AV as
    // double.
    EXPECT_EQ(zc3_iterator_set_id(it, 7), 0);
    EXPECT_EQ(zc3_iterator_set_double(it, "AV", 1.5), 0);
    EXPECT_EQ(zc3_iterator_next(it), 0);
    EXPECT_EQ(zc3_iterator_set_id(it, 8), 0);
    // After the template row, names are ignored and values fill the columns in order, so "ignored"
    // lands in AV.
    EXPECT_EQ(zc3_iterator_set_double(it, "ignored", 2.5), 0);
    EXPECT_EQ(zc3_iterator_next(it), 0);
    // The third value after the second move begins row 3, so the table ends with 3 rows.
    EXPECT_EQ(zc3_iterator_set_name(it, "not a column"), 0) << "a third value starts row 3";
    zc3_free_iterator(it);

    // The request outlives its iterator.
    ZCBaseObject* t = zc2_get_table(q);
    ASSERT_EQ(zc2_column_count(t), 2);
    EXPECT_STREQ(zc2_column_name(t, 0), "ID");
    EXPECT_EQ(zc2_column_type(t, 0), VALUE_INT32);
    EXPECT_STREQ(zc2_column_name(t, 1), "AV");
    EXPECT_EQ(zc2_column_type(t, 1), VALUE_DOUBLE);
    ASSERT_EQ(zc2_row_count(t), 3);
    const double want[2][2] = {{7, 1.5}, {8, 2.5}};
    // Only rows 0 and 1 are checked, since row 3 got just one value.
    for (int r = 0; r < 2; ++r) {
        zc2_set_rowid(t, r);
        EXPECT_EQ(zc2_column_int(t, 0), want[r][0]);
        EXPECT_EQ(zc2_column_double(t, 1), want[r][1]);
    }
    zc2_free_request(q);
}

TEST(RequestIterator, EdgesStoreNothingAndNeverDivideByZero) {
    EXPECT_EQ(zc3_request_iterator(nullptr), nullptr);
    EXPECT_EQ(zc3_iterator_set_int(nullptr, "A", 1), -10);
    EXPECT_EQ(zc3_iterator_set_string(nullptr, "A", "x"), -10);
    EXPECT_EQ(zc3_iterator_next(nullptr), -10);

    // A template without columns: later values have nowhere to go.
    service_t* q = zc3_modify_info(nullptr, 1);
    ZC3Iterator* empty = zc3_request_iterator(q);
    // Moving with no values set freezes a template of zero columns, so the later set returns 0 and
    // no row is created.
    EXPECT_EQ(zc3_iterator_next(empty), 0);
    EXPECT_EQ(zc3_iterator_set_int(empty, "A", 1), 0);
    EXPECT_EQ(zc2_row_count(zc2_get_table(q)), 0);
    zc3_free_iterator(empty);
    zc2_free_request(q);

    // A request without a table keeps nothing.
    service_t* bare = zc3_modify_value();
    ZC3Iterator* it = zc3_request_iterator(bare);
    // Without a table the sets still return 0, but the request never gains one.
    EXPECT_EQ(zc3_iterator_set_string(it, "GN", "A.B"), 0);
    EXPECT_EQ(zc3_iterator_next(it), 0);
    EXPECT_EQ(zc3_iterator_set_string(it, "GN", "A.C"), 0);
    EXPECT_EQ(zc2_get_table(bare), nullptr);
    // Getters do not read request iterators.
    char text[8];
    EXPECT_EQ(zc3_iterator_get_name(it, text, sizeof text), -10);
    zc3_free_iterator(it);
    zc2_free_request(bare);
}

TEST(Results, StubsAndNullHandles) {
    int any = 0;
    EXPECT_EQ(zc3_result_error(nullptr), -10);
    EXPECT_EQ(zc3_iterator_separator(nullptr), -10);
    // The stubs only distinguish null from non-null, so any pointer, even to an int, gets 0.
    EXPECT_EQ(zc3_result_error(&any), 0);
    EXPECT_EQ(zc3_iterator_separator(&any), 0);
    EXPECT_EQ(zc3_result_count(nullptr), 0);
    EXPECT_EQ(zc3_result_count(&any), 0);
    EXPECT_EQ(zc3_error_message(&any), 0);
    EXPECT_EQ(zc3_iterator_set_template(&any), 0);
    zc3_free_request(&any);
    zc3_free_result(nullptr);
    zc3_free_iterator(nullptr);
    EXPECT_EQ(zc3_result_iterator(nullptr), nullptr);
    EXPECT_EQ(zc3_iterator_error(nullptr), -10);
    EXPECT_EQ(zc3_commit(nullptr, nullptr), nullptr);
    // Committed without a server, a request is the result's and never sent.
    ZC3Result* r = zc3_commit(nullptr, zc3_modify_value());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(zc3_result_iterator(r), nullptr);
    zc3_free_result(r);
    // A null client reports server time 0.
    EXPECT_EQ(zc3_server_time(nullptr), 0u);
}

}  // namespace
