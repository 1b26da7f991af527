// Table requests end to end: requests built and read with the exported
// table functions, answered by the simulator's table service from a plant
// whose values are constant (tests/sim/table_plant.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/table_plant.h"
#include "sim/zc_sim.h"
#include "zcapi4.h"

namespace {

using zcsim::Gateway;
using Names = std::vector<std::string>;

// Time set on the simulator: every TM value equals it, and so does the system time read through
// the wall gateway.
constexpr uint32_t kClock = 1700000000;

// A response read to its end marker; the batches it came in are counted.
struct Answer {
    // Stays -1 until ask stores a result.
    int rc = -1;
    // Owned by the Answer and freed by its destructor.
    service_t* response = nullptr;
    // Counts content reads that returned a batch; the read that sets `end` is not counted.
    int batches = 0;
    ~Answer() { zc2_free_response(response); }
    ZCBaseObject* table() const { return response ? zc2_get_table(response) : nullptr; }
    // -1 when the response carries no table, so a missing table never passes as zero rows.
    int64_t rows() const { return table() ? zc2_row_count(table()) : -1; }

    // Column `name` of every row, as text.
    Names texts(const char* name) const {
        Names out;
        ZCBaseObject* t = table();
        const int col = t ? zc2_column_index(t, name) : -1;
        // Walks rows until zc2_set_rowid refuses one; a missing table or column yields an empty
        // list, and a null cell yields "(null)".
        for (int64_t r = 0; col >= 0 && zc2_set_rowid(t, r) == 0; ++r) {
            const char* s = zc2_column_string(t, col);
            out.push_back(s ? s : "(null)");
        }
        return out;
    }
    std::vector<double> numbers(const char* name) const {
        std::vector<double> out;
        ZCBaseObject* t = table();
        const int col = t ? zc2_column_index(t, name) : -1;
        // Same walk as texts, reading each cell as a double, which is how TM is compared with
        // kClock.
        for (int64_t r = 0; col >= 0 && zc2_set_rowid(t, r) == 0; ++r) out.push_back(zc2_column_double(t, col));
        return out;
    }
};

// A "Select" request for the columns (none: no table, so all columns).
service_t* select_request(const char* table_name, const Names& columns = {"*"}) {
    service_t* req = zc2_new_request();
    zc2_set_option(req, "Reqid", "1");
    zc2_set_option(req, "Action", "Select");
    // An empty column list sends only the Table option; the default {"*"} builds a table instead.
    if (columns.empty()) {
        zc2_set_option(req, "Table", table_name);
        return req;
    }
    ZCBaseObject* t = zc2_new_table(table_name);
    // Type 0 for every column; the response's table carries the server's types, as the type check
    // in SelectsByIntegerKeysInKeyOrder shows.
    for (const std::string& c : columns) EXPECT_EQ(zc2_add_column(t, c.c_str(), 0, 0, 0, nullptr, nullptr), 0);
    zc2_set_table(req, t);
    return req;
}

class TableService : public ::testing::Test {
protected:
    // sim stays null when start was never reached, hence its check before stop.
    void TearDown() override {
        zc2_close(client);
        if (sim) sim->stop();
    }

    // batch_rows caps the rows per content batch; gateway and reply_compression go to the
    // simulator, client_options to zc2_init.
    void start(size_t batch_rows = 1000, Gateway gateway = Gateway::None, int client_options = 0,
               int reply_compression = 0) {
        model = simtest::table_plant();
        zcsim::Config config;
        config.plant = model;
        config.server_id = 1;
        config.table_batch_rows = batch_rows;
        config.gateway = gateway;
        config.reply_compression = reply_compression;
        sim = std::make_unique<zcsim::Server>(config);
        ASSERT_EQ(sim->start(), 0) << sim->plant_error();
        sim->set_clock(kClock);
        // 0x400 is set for every client, and an iso gateway adds 0x1.
        const int options = 0x400 | client_options | (gateway == Gateway::Iso ? 0x1 : 0);
        client = zc2_init(options, "127.0.0.1", sim->port(), 2, nullptr, "deveruzer", nullptr, 0);
        ASSERT_NE(client, nullptr);
    }

    // The lookup's result is used directly, so the name must exist in the plant.
    int64_t id(const std::string& name) const { return model->find_by_name(name)->id; }

    // Writes the request, reads the response and its content; the request
    // is freed.
    void ask(service_t* req, Answer& a) {
        // Order: write the request, flush_content to send it with its end marker, then read the
        // header; the request is freed whatever happened.
        ZCBuffer* b = zc2_get_stream(client);
        a.rc = zc2_write_request(b, req);
        if (a.rc == 0) a.rc = zc2_flush_content(b);
        if (a.rc == 0) a.rc = zc2_get_response(b, &a.response);
        zc2_free_request(req);
        if (a.rc != 0 || !a.table()) return;
        // Appends (mode 0) each batch to the response's own table until the end marker or an
        // error.
        for (int end = 0; !end && a.rc == 0;) {
            a.rc = zc2_next_content(b, a.table(), 0, &end);
            a.batches += !end;
        }
    }

    std::shared_ptr<zcsim::PlantModel> model;
    std::unique_ptr<zcsim::Server> sim;
    ZCClient* client = nullptr;
};

TEST_F(TableService, SelectsByIntegerKeysInKeyOrder) {
    start();
    // Rows come back in the order the keys were asked for, R1 before A1, not in plant order.
    service_t* req = select_request("Realtime");
    const int64_t ids[] = {id("PLANT.N.R1"), id("PLANT.N.A1"), id("PLANT.N.I1")};
    zc2_set_indices(req, nullptr, 3, ids);
    Answer a;
    ask(req, a);
    ASSERT_EQ(a.rc, 0);
    ASSERT_NE(a.table(), nullptr) << zc2_get_error(a.response);
    EXPECT_EQ(zc2_get_errno(a.response), 0);
    EXPECT_EQ(a.texts("GN"), (Names{"PLANT.N.R1", "PLANT.N.A1", "PLANT.N.I1"}));
    EXPECT_EQ(a.numbers("AV"), (std::vector<double>{100.25, 1.5, 7}));
    EXPECT_EQ(a.numbers("TM"), (std::vector<double>(3, kClock)));
    ZCBaseObject* t = a.table();
    ASSERT_EQ(zc2_column_count(t), 5);
    const int types[] = {4, 9, 8, 3, 7};  // ID int32, GN string, TM datetime, DS int16, AV double
    for (int c = 0; c < 5; ++c) EXPECT_EQ(zc2_column_type(t, c), types[c]) << zc2_column_name(t, c);
    ASSERT_EQ(zc2_set_rowid(t, 1), 0);
    // Row 1's ID is the second key, which ties each row to its key.
    EXPECT_EQ(zc2_column_int(t, 0), ids[1]);
}

TEST_F(TableService, SelectsByNameWithTheKeyColumnGN) {
    start();
    service_t* req = select_request("Point", {"GN", "EU", "ED"});
    const char* names[] = {"PLANT.M.B1", "PLANT.N.A3"};
    // Naming GN as the key column stores it in the request's "Key" option, read back into an
    // 8-byte buffer.
    zc2_set_indices_string(req, "GN", 2, names);
    char key[8] = {};
    EXPECT_STREQ(zc2_get_option(req, "Key", key, sizeof key), "GN");
    Answer a;
    ask(req, a);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.texts("GN"), (Names{"PLANT.M.B1", "PLANT.N.A3"}));
    EXPECT_EQ(a.texts("EU"), (Names{"bar", "m3"}));
    EXPECT_EQ(a.texts("ED"), (Names{"alpha two", "gamma"}));
    // Only the three requested columns come back.
    EXPECT_EQ(zc2_column_count(a.table()), 3);
}

TEST_F(TableService, EveryFilterOperatorReachesTheServer) {
    start();
    struct Case {
        const char* column;
        int op;
        const char* value;
        Names expected;
    } cases[] = {
        {"EU", 0, "'bar'", {"PLANT.N.A1", "PLANT.N.A2", "PLANT.M.B1"}},
        {"RT", 1, "0", {"PLANT.N.I1", "PLANT.N.D1", "PLANT.N.R1"}},
        {"ID", 2, nullptr, {"PLANT.N.R1", "PLANT.M.B1"}},
        {"ID", 3, nullptr, {"PLANT.N.A1", "PLANT.N.A2", "PLANT.N.A3", "PLANT.N.I1"}},
        {"ID", 4, nullptr, {"PLANT.N.D1", "PLANT.N.R1", "PLANT.M.B1"}},
        {"ID", 5, nullptr, {"PLANT.N.A1", "PLANT.N.A2", "PLANT.N.A3", "PLANT.N.I1", "PLANT.N.D1"}},
        {"GN", 6, "('PLANT.N.A3','PLANT.N.R1')", {"PLANT.N.A3", "PLANT.N.R1"}},
        {"RT", 7, "(0,1)", {"PLANT.N.I1", "PLANT.N.R1"}},
        {"GN", 8, "'PLANT.M.%'", {"PLANT.M.B1"}},
        {"GN", 9, "'%A_'", {"PLANT.N.I1", "PLANT.N.D1", "PLANT.N.R1", "PLANT.M.B1"}},
        {"ED", 10, "'a$'", {"PLANT.N.A1", "PLANT.N.A2", "PLANT.N.A3"}},
    };
    const std::string pivot = std::to_string(id("PLANT.N.D1"));  // ">", "<", ... around D1's id
    for (const Case& k : cases) {
        service_t* req = select_request("Point", {"GN"});
        // Operators 2 to 5 compare ID with D1's id. Text values are quoted SQL-style, and the
        // expected lists show operator 9 keeping every name except the three that end in A plus
        // one character.
        zc2_add_filter(req, k.column, k.op, k.value ? k.value : pivot.c_str(), 0);
        Answer a;
        ask(req, a);
        ASSERT_EQ(a.rc, 0);
        EXPECT_EQ(zc2_get_errno(a.response), 0) << zc2_get_error(a.response);
        EXPECT_EQ(a.texts("GN"), k.expected) << "operator " << k.op;
    }
}

// Relations fold left to right: (EU = bar AND GN like %B%) OR ID = R1's id.
TEST_F(TableService, FilterRelationsAndOr) {
    start();
    service_t* req = select_request("Point", {"GN"});
    // Unquoted "bar" matches here just as the quoted 'bar' does in the operator cases.
    zc2_add_filter(req, "EU", 0, "bar", 0);
    zc2_add_filter(req, "GN", 8, "%B%", 0);
    // Relation 1 on the last filter ORs it with the result of the first two: B1 passes both of
    // them, and R1 passes the ID test.
    zc2_add_filter(req, "ID", 0, std::to_string(id("PLANT.N.R1")).c_str(), 1);
    Answer a;
    ask(req, a);
    EXPECT_EQ(a.texts("GN"), (Names{"PLANT.N.R1", "PLANT.M.B1"}));
}

TEST_F(TableService, LimitAndCount) {
    start();
    service_t* req = select_request("Realtime", {"GN", "AV"});
    // "0,2" returns the first two rows in plant order.
    zc2_set_option(req, "Limit", "0,2");
    Answer first;
    ask(req, first);
    EXPECT_EQ(first.texts("GN"), (Names{"PLANT.N.A1", "PLANT.N.A2"}));

    // Asking for the column "count(*)" makes the server answer with one row holding the count.
    req = select_request("Realtime", {"count(*)"});
    zc2_add_filter(req, "AV", 2, "2", 0);
    Answer count;
    ask(req, count);
    ASSERT_EQ(count.rows(), 1);
    ASSERT_EQ(zc2_set_rowid(count.table(), 0), 0);
    EXPECT_EQ(zc2_column_int(count.table(), 0), 4);  // A2, I1, R1, B1
}

// One row per batch, compressed both ways: the content reader is called
// once per batch and keeps every row.
TEST_F(TableService, ManyBatchesCompressed) {
    // One row per batch, client option 0x10, and reply compression 2 on the server.
    start(1, Gateway::None, 0x10, 2);
    service_t* req = select_request("Point");
    // 500 copies of one key plus one other key; each duplicate gives its own row, so 501 rows
    // arrive in 501 batches.
    std::vector<int64_t> ids(500, id("PLANT.N.A2"));
    ids.push_back(id("PLANT.M.B1"));
    zc2_set_indices(req, nullptr, static_cast<int>(ids.size()), ids.data());
    Answer a;
    ask(req, a);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.batches, 501);
    ASSERT_EQ(a.rows(), 501);
    EXPECT_EQ(a.texts("GN").back(), "PLANT.M.B1");
    // The default {"*"} asks for every column of Point.
    EXPECT_GT(zc2_column_count(a.table()), 10);
}

// An error response is a header without a table: the error number and text
// are read from it, and the next exchange on the buffer starts cleanly.
TEST_F(TableService, ErrorResponsesLeaveTheConnectionUsable) {
    start();
    struct Case {
        service_t* req;
        int code;
        const char* error;
    };
    // Built before the array; ask frees each request in turn.
    service_t* bad_key = select_request("Point", {"GN"});
    const char* missing[] = {"PLANT.N.NOPE"};
    zc2_set_indices_string(bad_key, "GN", 1, missing);
    service_t* bad_sql = zc2_new_request();
    zc2_set_option(bad_sql, "Action", "ExecSQL");
    zc2_set_option(bad_sql, "SQL", "Select from");
    Case cases[] = {
        {select_request("Nowhere"), -10, "no such table: \"Nowhere\""},
        {select_request("Point", {"GN", "NOPE"}), -10, "no such column: \"NOPE\""},
        {bad_key, -10, "no such key: \"PLANT.N.NOPE\""},
        {bad_sql, -1, nullptr},
    };
    // Each error is followed by a one-row select on the same client, which can only read A1 if the
    // error response left nothing unread.
    for (Case& k : cases) {
        Answer a;
        ask(k.req, a);
        ASSERT_EQ(a.rc, 0);
        EXPECT_EQ(a.table(), nullptr);
        EXPECT_EQ(zc2_get_errno(a.response), k.code);
        // The ExecSQL case checks only its code, -1.
        if (k.error) {
            EXPECT_STREQ(zc2_get_error(a.response), k.error);
        }
        Answer next;
        service_t* ok = select_request("Point", {"GN"});
        zc2_set_option(ok, "Limit", "1");
        ask(ok, next);
        EXPECT_EQ(next.texts("GN"), Names{"PLANT.N.A1"});
    }
}

TEST_F(TableService, ExecSqlStatements) {
    start();
    service_t* req = zc2_new_request();
    zc2_set_option(req, "Reqid", "1");
    zc2_set_option(req, "Action", "ExecSQL");
    // ExecSQL answers with a table like a Select, and the response repeats Reqid as the integer 1.
    zc2_set_option(req, "SQL", "Select * from Realtime where GN like 'PLANT.M.%'");
    Answer a;
    ask(req, a);
    ASSERT_EQ(a.rc, 0);
    EXPECT_EQ(a.texts("GN"), Names{"PLANT.M.B1"});
    EXPECT_EQ(a.numbers("AV"), std::vector<double>{3});
    EXPECT_EQ(zc2_get_option_int(a.response, "Reqid"), 1);
}

// Behind a gateway the request's "Option" carries the gateway's mode and
// the answer is one byte: an empty response marked as coming through it.
TEST_F(TableService, GatewaysPrefixTheOptionAndAnswerOneByte) {
    // Each gateway gets a fresh simulator and client; both are shut down first because start
    // replaces them.
    for (Gateway g : {Gateway::Iso, Gateway::Wall}) {
        SCOPED_TRACE(g == Gateway::Iso ? "iso" : "wall");
        zc2_close(client);
        client = nullptr;
        if (sim) sim->stop();
        start(1000, g);
        // A non-empty Option and an empty one both get the gateway prefix, and the server records
        // them in order.
        for (const char* option : {"control", ""}) {
            service_t* req = select_request("Point", {"GN"});
            zc2_set_option(req, "Option", option);
            Answer a;
            ask(req, a);
            ASSERT_EQ(a.rc, 0);
            EXPECT_EQ(zc2_has_wall(a.response), 1);
            EXPECT_EQ(a.table(), nullptr);
        }
        const std::string mode = g == Gateway::Iso ? "iso," : "wall,";
        EXPECT_EQ(sim->stats().table_options, (Names{mode + "control", mode}));
        // The connection goes on with binary commands (an iso gateway's
        // time bits all arrive as its marker byte 0x00).
        int t = -1;
        EXPECT_EQ(zc2_get_system_time(client, &t), 0);
        EXPECT_EQ(t, g == Gateway::Iso ? 0 : static_cast<int>(kClock));
    }
}

}  // namespace
