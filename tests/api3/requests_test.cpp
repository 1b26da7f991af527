// Requests as the second-generation calls build them, read back through
// the message accessors: options, keys and tables, before anything is sent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "api3/zc3_types.h"
#include "zcapi4.h"

namespace {

// Lets ResultPtr own each result so that an early ASSERT return in a test still calls
// zc3_free_result.
struct ResultDeleter {
    void operator()(ZC3Result* r) const { zc3_free_result(r); }
};
using ResultPtr = std::unique_ptr<ZC3Result, ResultDeleter>;

// Frees groups through zc3_free_group when a GroupPtr leaves scope, including on a failed ASSERT.
struct GroupDeleter {
    void operator()(ZCBaseObject* g) const { zc3_free_group(g); }
};
using GroupPtr = std::unique_ptr<ZCBaseObject, GroupDeleter>;

// Owns requests from the modify calls, which are never committed here, so zc2_free_request is the
// only release they get.
struct RequestDeleter {
    void operator()(service_t* m) const { zc2_free_request(m); }
};
using RequestPtr = std::unique_ptr<service_t, RequestDeleter>;

// Fixture that pins the process zone for one test and puts it back afterwards; tests that format
// times as text use it so the expected strings do not depend on the host's zone.
class LocalZone : public ::testing::Test {
protected:
    // A zone eight hours east of UTC without daylight saving, so the texts
    // are local and not UTC.
    void SetUp() override {
        // The old value is saved before setenv overwrites it, and had_ records whether TZ was set
        // at all, so an unset TZ is unset again instead of becoming an empty string.
        const char* tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        had_ = tz != nullptr;
        // In the POSIX TZ form the sign is inverted, so "UTC-8" is eight hours east; tzset makes
        // the C time functions read the new value.
        setenv("TZ", "UTC-8", 1);
        tzset();
    }
    // tzset runs again after the restore; without it the library keeps using UTC+8 for later
    // tests.
    void TearDown() override {
        if (had_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::string saved_;
    bool had_ = false;
};

std::string option(service_t* m, const char* key) {
    char text[256];
    return zc2_get_option(m, key, text, sizeof text) ? text : "<none>";
}

// zc2_get_indices gives a count and fills one of two key arrays; this helper keeps only the text
// keys and returns an empty vector when the keys are integers.
std::vector<std::string> text_keys(service_t* m) {
    int64_t* ints = nullptr;
    char** texts = nullptr;
    const int n = zc2_get_indices(m, &ints, &texts);
    std::vector<std::string> out;
    for (int i = 0; texts && i < n; ++i) out.emplace_back(texts[i]);
    return out;
}

// Counterpart of text_keys for integer keys, empty when the request is keyed by text.
std::vector<int64_t> int_keys(service_t* m) {
    int64_t* ints = nullptr;
    char** texts = nullptr;
    const int n = zc2_get_indices(m, &ints, &texts);
    return ints ? std::vector<int64_t>(ints, ints + n) : std::vector<int64_t>{};
}

// Collects column names in column order; a null or column-less object yields an empty vector, as
// the kind-2 group shows.
std::vector<std::string> column_names(ZCBaseObject* t) {
    std::vector<std::string> out;
    for (int c = 0; c < zc2_column_count(t); ++c) out.emplace_back(zc2_column_name(t, c));
    return out;
}

// Client handles are never contacted while requests are built.
ZCClient* const kServer = reinterpret_cast<ZCClient*>(0x1);

const int kIds[] = {1001, 1002};
// 1970-01-01 08:16:40 and 09:16:40 in UTC+8.
constexpr int kBegin = 1000;
// 4600 s is 1 h 16 min 40 s after the epoch, so in UTC+8 it reads 09:16:40, one hour after kBegin.
constexpr int kEnd = 4600;

// One row of the history table: the call to make and the option texts it must leave in the
// request; by_group selects whether keys are checked as texts (group calls) or as the integers of
// kIds.
struct HistoryCase {
    const char* name;
    // The group argument is ignored by the id-array cases and passed through by the "_g" cases.
    ZC3Result* (*make)(ZCBaseObject* group);
    std::string mode, begin, end, interval, limit;
    bool by_group;
};

// Each history call, by id array and by group, must build an Archive select with its own mode,
// times, interval and limit.
TEST_F(LocalZone, HistoryFamilySetsItsOptions) {
    // A group of kind 1 holds ids, yet the "_g" cases below expect its keys back as the texts "5"
    // and "6".
    GroupPtr group(zc3_create_group(1));
    zc3_group_add_id(group.get(), 5);
    zc3_group_add_id(group.get(), 6);
    // kBegin and kEnd formatted in UTC+8, as the fixture sets.
    const std::string b = "1970-01-01 08:16:40", e = "1970-01-01 09:16:40";
    const HistoryCase cases[] = {
        {"raw", [](ZCBaseObject*) { return zc3_get_raw_history(kServer, 99, kBegin, kEnd, 60, kIds, 2); },
         "raw", b, e, "60", "<none>", false},
        {"plot", [](ZCBaseObject*) { return zc3_get_plot_history(kServer, 99, kBegin, kEnd, 60, kIds, 2); },
         "plot", b, e, "60", "<none>", false},
        {"span", [](ZCBaseObject*) { return zc3_get_span_history(kServer, kBegin, kEnd, 60, kIds, 2); },
         "span", b, e, "60", "<none>", false},
        {"stat", [](ZCBaseObject*) { return zc3_get_stat_history(kServer, kBegin, kEnd, 60, kIds, 2); },
         "stat", b, e, "3600", "<none>", false},
        {"snap", [](ZCBaseObject*) { return zc3_get_snap_history(kServer, 99, kBegin, kIds, 2); },
         "raw", b, b, "1", "<none>", false},
        {"top", [](ZCBaseObject*) { return zc3_get_raw_top_history(kServer, 99, 10, kBegin, kEnd, 60, kIds, 2); },
         "raw", b, e, "60", "0,10", false},
        {"raw_g", [](ZCBaseObject* g) { return zc3_get_raw_history_g(kServer, g, 99, kBegin, kEnd, 60); },
         "raw", b, e, "60", "<none>", true},
        {"plot_g", [](ZCBaseObject* g) { return zc3_get_plot_history_g(kServer, g, 99, kBegin, kEnd, 60); },
         "plot", b, e, "60", "<none>", true},
        {"span_g", [](ZCBaseObject* g) { return zc3_get_span_history_g(kServer, g, kBegin, kEnd, 60); },
         "span", b, e, "60", "<none>", true},
        {"stat_g", [](ZCBaseObject* g) { return zc3_get_stat_history_g(kServer, g, kBegin, kEnd, 7); },
         "stat", b, e, "3600", "<none>", true},
        {"snap_g", [](ZCBaseObject* g) { return zc3_get_snap_history_g(kServer, g, 99, kEnd); },
         "raw", e, e, "1", "<none>", true},
        {"top_g", [](ZCBaseObject* g) { return zc3_get_raw_top_history_g(kServer, g, 99, 25, kBegin, kEnd, 60); },
         "raw", b, e, "60", "0,25", true},
    };
    // Snap cases use one time for both begin and end with interval "1", and stat cases always
    // report interval "3600" whether 60 or 7 was passed.
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is created and freed inside each loop pass, so each case starts from a fresh
        // request.
        ResultPtr r(c.make(group.get()));
        ASSERT_NE(r, nullptr);
        service_t* q = r->request;
        EXPECT_EQ(r->server, kServer);
        EXPECT_EQ(option(q, "Table"), "Archive");
        EXPECT_EQ(option(q, "Action"), "Select");
        EXPECT_EQ(option(q, "Reqid"), "1");
        EXPECT_EQ(option(q, "mode"), c.mode);
        EXPECT_EQ(option(q, "begin"), c.begin);
        EXPECT_EQ(option(q, "end"), c.end);
        EXPECT_EQ(option(q, "interval"), c.interval);
        // Only the top reads carry a Limit, written as "0,<count>", e.g. "0,10" for a top of 10.
        EXPECT_EQ(option(q, "Limit"), c.limit);
        EXPECT_EQ(option(q, "Key"), "<none>");
        // Every history select asks for all columns through a single "*" column.
        EXPECT_EQ(column_names(zc2_get_table(q)), std::vector<std::string>{"*"});
        if (c.by_group) {
            EXPECT_EQ(text_keys(q), (std::vector<std::string>{"5", "6"}));
        } else {
            EXPECT_EQ(int_keys(q), (std::vector<int64_t>{1001, 1002}));
        }
    }
}

// Current values, point definitions and id lookups, by id array and by name group, must name the
// right table and key.
TEST(Requests, ValueInfoAndIdQueries) {
    // Kind 0 makes a name group; the two names differ in case and the keys must keep it as given.
    GroupPtr names(zc3_create_group(0));
    zc3_group_add_name(names.get(), "W3.N1.P1");
    zc3_group_add_name(names.get(), "w3.n1.p2");
    // ints and texts hold the expected keys; exactly one is non-empty in each case.
    struct Case {
        const char* name;
        ResultPtr result;
        std::string table;
        std::vector<std::string> columns;
        std::vector<int64_t> ints;
        std::vector<std::string> texts;
    };
    Case cases[] = {
        {"value", ResultPtr(zc3_get_value(kServer, kIds, 2)), "Realtime", {"*"}, {1001, 1002}, {}},
        {"value_g", ResultPtr(zc3_get_value_g(kServer, names.get())), "Realtime", {"*"}, {}, {"W3.N1.P1", "w3.n1.p2"}},
        {"info", ResultPtr(zc3_get_info(kServer, kIds, 2)), "Point", {"*"}, {1001, 1002}, {}},
        {"info_g", ResultPtr(zc3_get_info_g(kServer, names.get())), "Point", {"*"}, {}, {"W3.N1.P1", "w3.n1.p2"}},
        {"id_g", ResultPtr(zc3_get_id_g(kServer, names.get())), "Point", {"GN", "ID"}, {}, {"W3.N1.P1", "w3.n1.p2"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.result, nullptr);
        service_t* q = c.result->request;
        EXPECT_EQ(option(q, "Table"), c.table);
        EXPECT_EQ(option(q, "Action"), "Select");
        EXPECT_EQ(option(q, "Reqid"), "1");
        EXPECT_EQ(option(q, "Key"), "<none>");
        EXPECT_EQ(column_names(zc2_get_table(q)), c.columns);
        EXPECT_EQ(int_keys(q), c.ints);
        EXPECT_EQ(text_keys(q), c.texts);
    }
    // zc3_get_id_g returns no result when the client or the group is null.
    EXPECT_EQ(zc3_get_id_g(nullptr, names.get()), nullptr);
    EXPECT_EQ(zc3_get_id_g(kServer, nullptr), nullptr);
}

// A child query with no node name behind it still yields a result, built as an ExecSQL statement
// that matches on ".%".
TEST(Requests, ChildQueriesWithoutANameEndInLikeDotPercent) {
    ResultPtr info(zc3_get_child_info(nullptr, 5));
    ResultPtr value(zc3_get_child_value(nullptr, 5));
    ASSERT_NE(info, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(option(info->request, "Action"), "ExecSQL");
    EXPECT_EQ(option(info->request, "SQL"), "Select * from Point where GN like '.%'");
    EXPECT_EQ(option(value->request, "SQL"), "Select * from Realtime where GN like '.%'");
    // ExecSQL requests carry their SQL text alone: no table object and no Table option.
    EXPECT_EQ(zc2_get_table(info->request), nullptr);
    EXPECT_EQ(option(info->request, "Table"), "<none>");
}

// Point deletes name the Point table in an option but build no table object; their keys come from
// the id array or the group.
TEST(Requests, DeletesOfPointsAreKeyedRequestsWithoutATable) {
    GroupPtr ids(zc3_create_group(1));
    zc3_group_add_id(ids.get(), 7);
    ResultPtr by_id(zc3_delete_info(kServer, kIds, 2));
    ResultPtr by_group(zc3_delete_info_g(kServer, ids.get()));
    // Both results must pass the same checks, so they are looped over as raw pointers while the
    // smart pointers keep ownership.
    for (ZC3Result* r : {by_id.get(), by_group.get()}) {
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(option(r->request, "Table"), "Point");
        EXPECT_EQ(option(r->request, "Action"), "Delete");
        EXPECT_EQ(option(r->request, "Reqid"), "1");
        EXPECT_EQ(zc2_get_table(r->request), nullptr);
    }
    EXPECT_EQ(int_keys(by_id->request), (std::vector<int64_t>{1001, 1002}));
    EXPECT_EQ(text_keys(by_group->request), std::vector<std::string>{"7"});
}

// The group kind decides the single key column: 0 gives GN, 1 gives ID, 2 gives none.
TEST(Groups, KindsColumnsAndCounts) {
    GroupPtr names(zc3_create_group(0)), ids(zc3_create_group(1)), other(zc3_create_group(2));
    EXPECT_EQ(column_names(names.get()), std::vector<std::string>{"GN"});
    EXPECT_EQ(column_names(ids.get()), std::vector<std::string>{"ID"});
    EXPECT_EQ(column_names(other.get()), std::vector<std::string>{});
    // Adding to a null group fails with -10 for both ids and names.
    EXPECT_EQ(zc3_group_add_id(nullptr, 5), -10);
    EXPECT_EQ(zc3_group_add_name(nullptr, "A"), -10);
    // An id stored into a name group is its decimal text.
    EXPECT_EQ(zc3_group_add_id(names.get(), 5), 0);
    EXPECT_EQ(zc3_group_add_name(names.get(), "B.C"), 0);
    EXPECT_EQ(zc3_group_count(names.get()), 2);
    // The row cursor must be set before a cell is read; row 0 holds the id added first, stored as
    // the text "5".
    zc2_set_rowid(names.get(), 0);
    EXPECT_STREQ(zc2_column_string(names.get(), 0), "5");
    // A null group counts as empty.
    EXPECT_EQ(zc3_group_count(nullptr), 0);
}

// Each modify constructor must set Reqid, Action, its ext_id/ext_tm options and, for info
// requests, the Table.
TEST_F(LocalZone, ModifyCallsSetActionAndExtensionOptions) {
    struct Case {
        const char* name;
        RequestPtr request;
        std::string action, ext_id, ext_tm, table;
    };
    Case cases[] = {
        {"value", RequestPtr(zc3_modify_value()), "Update", "<none>", "<none>", "<none>"},
        {"history insert", RequestPtr(zc3_modify_history(nullptr, 1, 1001)), "Insert", "1001", "<none>", "<none>"},
        {"history code 3", RequestPtr(zc3_modify_history(nullptr, 3, 5)), "", "5", "<none>", "<none>"},
        {"multi delete", RequestPtr(zc3_modify_history_multi(nullptr, 2, kBegin)), "Delete", "<none>",
         "1970-01-01 08:16:40", "<none>"},
        {"info update", RequestPtr(zc3_modify_info(nullptr, 0)), "Update", "<none>", "<none>", "Point"},
        {"info ext", RequestPtr(zc3_modify_info_ext(nullptr, "Alarm", 1)), "Insert", "<none>", "<none>", "Alarm"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.request, nullptr);
        EXPECT_EQ(option(c.request.get(), "Reqid"), "1");
        EXPECT_EQ(option(c.request.get(), "Action"), c.action);
        EXPECT_EQ(option(c.request.get(), "ext_id"), c.ext_id);
        EXPECT_EQ(option(c.request.get(), "ext_tm"), c.ext_tm);
        EXPECT_EQ(option(c.request.get(), "Table"), c.table);
    }
}

// The rows of a table as texts, absent cells as "-".
std::vector<std::vector<std::string>> rows_of(ZCBaseObject* t) {
    // Reads every row by moving the cursor with zc2_set_rowid, since cells are read from the
    // current row only.
    std::vector<std::vector<std::string>> out;
    for (int64_t r = 0; r < zc2_row_count(t); ++r) {
        zc2_set_rowid(t, r);
        std::vector<std::string> row;
        for (int c = 0; c < zc2_column_count(t); ++c)
            row.emplace_back(zc2_column_null(t, c) ? "-" : zc2_column_string(t, c));
        out.push_back(row);
    }
    return out;
}

// The first fill gives a request its ID, TM, DS, AV table and Table option; later fills only
// append rows.
TEST_F(LocalZone, FillCallsMakeTheRowLayoutOnce) {
    RequestPtr value(zc3_modify_value());
    EXPECT_EQ(zc3_fill_value(value.get(), 7, kBegin, 0, 2.5), 0);
    ZCBaseObject* t = zc2_get_table(value.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(option(value.get(), "Table"), "Realtime");
    EXPECT_EQ(column_names(t), (std::vector<std::string>{"ID", "TM", "DS", "AV"}));
    // DS is a 16-bit column, which decides how wide statuses are stored.
    EXPECT_EQ(zc2_column_type(t, 2), VALUE_INT16);
    EXPECT_EQ(rows_of(t), (std::vector<std::vector<std::string>>{{"7", "1970-01-01 08:16:40", "0", "2.5"}}));

    // History rows take their id from the request's ext_id, 1001 here, not from the fill call.
    RequestPtr history(zc3_modify_history(nullptr, 1, 1001));
    EXPECT_EQ(zc3_fill_history(history.get(), kBegin, 3, 1.5), 0);
    // Status 0x12345 does not fit DS: only the low 16 bits stay, 0x2345 = 9029, as the second row
    // shows.
    EXPECT_EQ(zc3_fill_history(history.get(), kEnd, 0x12345, -1), 0);
    EXPECT_EQ(option(history.get(), "Table"), "Archive");
    EXPECT_EQ(rows_of(zc2_get_table(history.get())),
              (std::vector<std::vector<std::string>>{{"1001", "1970-01-01 08:16:40", "3", "1.5"},
                                                     {"1001", "1970-01-01 09:16:40", "9029", "-1"}}));

    // The multi form is the reverse: time from ext_tm (kEnd, 09:16:40) and id from each fill.
    RequestPtr multi(zc3_modify_history_multi(nullptr, 1, kEnd));
    EXPECT_EQ(zc3_fill_history_multi(multi.get(), 42, 1, 0.25), 0);
    EXPECT_EQ(rows_of(zc2_get_table(multi.get())),
              (std::vector<std::vector<std::string>>{{"42", "1970-01-01 09:16:40", "1", "0.25"}}));

    // Without "ext_id" the id is 0.
    RequestPtr bare(zc3_modify_value());
    // A history fill into a value request, which has no ext_id option, stores id 0.
    EXPECT_EQ(zc3_fill_history(bare.get(), kBegin, 0, 1), 0);
    EXPECT_EQ(rows_of(zc2_get_table(bare.get()))[0][0], "0");

    // All three fill calls return -10 for a null request.
    EXPECT_EQ(zc3_fill_value(nullptr, 7, 0, 0, 1), -10);
    EXPECT_EQ(zc3_fill_history(nullptr, 0, 0, 1), -10);
    EXPECT_EQ(zc3_fill_history_multi(nullptr, 7, 0, 1), -10);
}

// A table that already has columns is filled by position, not by name.
TEST_F(LocalZone, FillIntoAnExistingTableStoresByPosition) {
    // The insert form of modify_info already owns a table, to which this test adds two columns
    // before filling.
    RequestPtr info(zc3_modify_info(nullptr, 1));
    ZCBaseObject* t = zc2_get_table(info.get());
    zc2_add_column(t, "ID", VALUE_INT32, 0, 0, nullptr, nullptr);
    zc2_add_column(t, "GN", VALUE_STRING, 0, 0, nullptr, nullptr);
    // With only two columns the id 9 lands in ID and the time 0 lands in GN as its text, midnight
    // UTC shown as 08:00:00 in UTC+8; the status and value have no column and are dropped.
    EXPECT_EQ(zc3_fill_value(info.get(), 9, 0, 1, 2), 0);
    EXPECT_EQ(rows_of(t), (std::vector<std::vector<std::string>>{{"9", "1970-01-01 08:00:00"}}));
}

}  // namespace
