// The simulator's table service, byte by byte from a raw client: requests
// laid out by hand, responses taken apart by hand.
#include <gtest/gtest.h>

#include <map>

#include "sim_fixture.h"
#include "table_plant.h"
#include "table_wire.h"
#include "sim/zc_sim_table_wire.h"
#include "transport/zc_byte_stream.h"
#include "transport/zc_cursor.h"

using namespace simtest;
using rawc::Bytes;
using tw::Cell;

namespace {

// Parses pairs of hex digits and skips spaces, so "c7 1f" gives {0xc7, 0x1f}. Letters are folded
// to lower case with OR 0x20, so either case works. Other characters are not checked, and an odd
// last digit is dropped.
Bytes hex(const char* text) {
    Bytes out;
    unsigned v = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') continue;
        // Shifts the next digit in. For 'C', (0x43 | 0x20) - 'a' + 10 = 12.
        v = v << 4 | static_cast<unsigned>(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
        if (++digits == 2) {
            out.push_back(static_cast<uint8_t>(v));
            v = 0;
            digits = 0;
        }
    }
    return out;
}

// One entry of "Filters". The server interprets op. relation joins this filter to the result so
// far: the cases below expect 0 to mean AND and 1 to mean OR. The first filter's relation is left
// at 0.
struct Filter {
    std::string name;
    int op;
    std::string value;
    int relation = 0;
};

// A request as the canonical writer lays it out: options in key order,
// "Columns" (every column variable, type 0), "Indexes", "Filters", then
// the end marker.
struct Req {
    // A std::map, so options are always written in key order, as the canonical writer lays them
    // out.
    std::map<std::string, std::string> options;
    std::vector<std::string> columns;
    // When ids is set, names is ignored (see bytes()).
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    std::vector<Filter> filters;

    // Counts the header map's entries as the options plus one each for "Columns", "Indexes" and
    // "Filters" when present; each bool adds 0 or 1. For example, select("Point", {"GN"}) with ids
    // gives 3 + 1 + 1 = 5 entries.
    Bytes bytes() const {
        tw::Writer w;
        const bool keys = !ids.empty() || !names.empty();
        w.map(static_cast<uint32_t>(options.size() + !columns.empty() + keys + !filters.empty()));
        for (const auto& [k, v] : options) w.str(k).str(v);
        if (!columns.empty()) {
            w.str("Columns").array(static_cast<uint32_t>(columns.size()));
            // Every column is variable (type 0, length 0). A variable column's offset is where
            // values begin after the fixed part and the bitmap. With no fixed columns that is just
            // the bitmap size, (n + 7) / 8, which is 1 for one to eight columns.
            for (const auto& c : columns) w.column(c, 0, 0, static_cast<int>((columns.size() + 7) / 8));
        }
        // ids take precedence: text keys are written only when ids is empty.
        if (!ids.empty()) w.int_keys(ids);
        else if (!names.empty()) w.text_keys(names);
        if (!filters.empty()) {
            w.str("Filters").array(static_cast<uint32_t>(filters.size()));
            for (const auto& f : filters) w.filter(f.name, f.op, f.value, f.relation);
        }
        // The trailing nil is the end marker the server requires; b is the finished buffer.
        return w.nil().b;
    }
};

// Reqid is sent as the text "1". The exact-byte tests below expect it back as the integer 1.
Req select(const std::string& table, std::vector<std::string> columns = {"*"}) {
    Req r;
    r.options = {{"Action", "Select"}, {"Reqid", "1"}, {"Table", table}};
    r.columns = std::move(columns);
    return r;
}

// model is declared before sim, so it is initialized first. config() gets the loaded plant only
// because of that order; swapping the two members would hand it an empty pointer.
struct TableSim {
    explicit TableSim(size_t batch_rows = 1000, zcsim::Gateway gateway = zcsim::Gateway::None)
        : model(table_plant()), sim(config(model, batch_rows, gateway)) {}

    // server_id 1 makes this server own the PLANT database (server 1) and not OTHER (server 2).
    // The unknown-point test depends on that.
    static zcsim::Config config(std::shared_ptr<zcsim::PlantModel> m, size_t batch_rows, zcsim::Gateway g) {
        zcsim::Config c;
        c.plant = std::move(m);
        c.server_id = 1;
        c.table_batch_rows = batch_rows;
        c.gateway = g;
        return c;
    }
    // The name must exist in the plant, because the result of find_by_name is dereferenced
    // unchecked.
    int32_t id(const std::string& name) const { return model->find_by_name(name)->id; }

    std::shared_ptr<zcsim::PlantModel> model;
    Sim sim;
};

// Fails the test if the response does not parse, but still returns it so the caller can check its
// fields. An error header alone parses as not bad.
tw::Response ask(rawc::Client& c, const Bytes& request) {
    tw::Response r = tw::parse_response(round_trip(c, request));
    EXPECT_FALSE(r.bad);
    return r;
}

// Collects only the string cells of the named column. Absent cells and a missing column (index -1)
// add nothing, so an error response yields an empty list.
std::vector<std::string> column_texts(const tw::Response& r, const std::string& name) {
    std::vector<std::string> out;
    const int col = r.column(name);
    for (const auto& row : r.rows)
        if (col >= 0 && std::holds_alternative<std::string>(row[static_cast<size_t>(col)]))
            out.push_back(std::get<std::string>(row[static_cast<size_t>(col)]));
    return out;
}

using Names = std::vector<std::string>;

// A header whose one option nests `depth` arrays.
Bytes nested(int depth) {
    // The prefix is followed by depth one-element array markers. The error test uses 70 levels and
    // expects the server to refuse the request with -1 rather than recurse without bound.
    Bytes b = hex("81 a1 58");
    b.insert(b.end(), static_cast<size_t>(depth), 0x91);
    // The innermost array is empty, so the nesting closes cleanly.
    b.push_back(0x90);
    // The end marker, so only the depth is wrong.
    b.push_back(0xc0);
    return b;
}

// Reads a request held in memory as the session reads it: the first byte,
// then the rest through a message cursor.
bool read_request(const Bytes& payload, zcsim::TableRequest& req, std::string& why) {
    // Frames the payload with four header bytes, the last two holding its length high byte first.
    // Payloads must therefore stay under 65536 bytes.
    Bytes framed = {1, 0, static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    framed.insert(framed.end(), payload.begin(), payload.end());
    ZCByteStream stream(framed.data(), framed.size());
    ZCBuffer buffer(&stream, 0);
    uint8_t first = 0;
    // read_u8 returns non-zero when the byte cannot be read.
    if (buffer.read_u8(first) != 0) return false;
    ZCCursor in(buffer);
    // The first byte is passed apart from the cursor, as the session does.
    return zcsim::read_table_request(in, first, req, why);
}

// A server of the table plant and a client logged in to it.
class SimTable : public ::testing::Test {
protected:
    // An ASSERT here ends the test before the body runs if the server failed to start.
    void SetUp() override {
        ASSERT_TRUE(t.sim.started);
        c = logged_in(t.sim.port());
    }
    TableSim t;
    std::unique_ptr<rawc::Client> c;
};

}  // namespace

// --- the same port ------------------------------------------------------

TEST_F(SimTable, BinaryCommandsAndTableRequestsShareTheConnection) {
    // Time requests before and after the table request show that binary commands still work on the
    // same connection.
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
    Req r = select("Point", {"GN"});
    r.ids = {t.id("PLANT.N.A1")};
    EXPECT_EQ(column_texts(ask(*c, r.bytes()), "GN"), Names{"PLANT.N.A1"});
    EXPECT_EQ(round_trip(*c, time_request()), time_reply());
    auto st = t.sim.server.stats();
    // The extra parentheses keep the brace initializer's comma out of the macro's argument list.
    EXPECT_EQ((st.table_requests[{"Point", "Select"}]), 1);
}

// --- exact bytes --------------------------------------------------------

// The request of the writer's own example (Point, keys 1001 and 1002) asks
// for points this plant does not have: the answer is the header alone with
// the error number, its text and the request id.
TEST_F(SimTable, UnknownKeyAnswersAnErrorHeaderByteForByte) {
    // The writer's example request, byte for byte.
    const Bytes request = hex(
        "85 a6 41 63 74 69 6f 6e a6 53 65 6c 65 63 74 a5 52 65 71 69 64 a1 31 a5 54 61 62 6c 65 a5 50 6f 69 6e 74"
        " a7 43 6f 6c 75 6d 6e 73 91 84 a4 4e 61 6d 65 a1 2a a4 54 79 70 65 00 a6 4c 65 6e 67 74 68 00 a6 4f 66 66"
        " 73 65 74 01 a7 49 6e 64 65 78 65 73 c9 00 00 00 0f 14 dd 00 00 00 02 d2 00 00 03 e9 d2 00 00 03 ea c0");
    // Guards against a slip in the hex text: the request must be exactly 104 bytes.
    ASSERT_EQ(request.size(), 104u);
    const std::string text = "no such key: \"1001\"";
    tw::Writer expected;
    // 0xf6 read as a signed byte is -10, the code used for anything not found. Reqid comes back as
    // the integer 1 although it was sent as text.
    expected.map(3).str("Errno").byte(0xf6).str("Error").str(text).str("Reqid").byte(0x01);
    EXPECT_EQ(round_trip(*c, request), expected.b);
}

// A select of one current value: the header, the five columns with their
// offsets, one batch of one row (fixed part, bitmap, then "GN" as binary),
// the end marker.
TEST_F(SimTable, RealtimeRowByteForByte) {
    // A2's constant value 2.5 is the value written below.
    const int32_t id = t.id("PLANT.N.A2");
    Req r = select("Realtime");
    r.ids = {id};
    tw::Writer e;
    e.map(4).str("Errno").byte(0).str("Reqid").byte(1).str("Table").str("Realtime");
    e.str("Columns").array(5);
    // The fixed parts are ID at 0 (4 bytes), TM at 4 (8), DS at 12 (2) and AV at 14 (8), 22 bytes
    // in all. The one-byte bitmap for five columns follows, so variable GN starts at 23.
    e.column("ID", 4, 4, 0).column("GN", 9, 0, 23).column("TM", 8, 8, 4).column("DS", 3, 2, 12).column("AV", 7, 8, 14);
    const std::string gn = "PLANT.N.A2";
    // A row is an extension with a one-byte length and type 0x20 (32), which parse_response
    // requires. Its length is 23 bytes of fixed part and bitmap, plus the two-byte binary header,
    // plus the name.
    e.array(1).byte(0xc7).byte(static_cast<uint8_t>(23 + 2 + gn.size())).byte(0x20);
    rawc::put32(e.b, static_cast<uint32_t>(id));
    e.raw(hex("41 d9 50 c8 40 00 00 00"));  // the clock 0x65432100 as a double
    e.raw(hex("00 00"));                    // status
    e.raw(hex("40 04 00 00 00 00 00 00"));  // 2.5
    // Bits 0 to 4, one per column in order.
    e.byte(0x1f);                           // five values present
    e.byte(0xc4).byte(static_cast<uint8_t>(gn.size())).raw(Bytes(gn.begin(), gn.end()));
    e.nil();
    EXPECT_EQ(round_trip(*c, r.bytes()), e.b);
}

// --- keys, columns, limits, counts --------------------------------------

TEST_F(SimTable, KeysSelectByIdByNameAndByDecimalText) {
    // "Key" = "GN" makes the text keys match point names.
    Req by_name = select("Point", {"GN", "EU", "ED"});
    by_name.options["Key"] = "GN";
    by_name.names = {"PLANT.N.A3", "PLANT.M.B1"};
    tw::Response r = ask(*c, by_name.bytes());
    ASSERT_EQ(r.errno_(), 0);
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_EQ(column_texts(r, "GN"), (Names{"PLANT.N.A3", "PLANT.M.B1"}));  // key order
    // Units and descriptions are taken from table_plant.h.
    EXPECT_EQ(column_texts(r, "EU"), (Names{"m3", "bar"}));
    EXPECT_EQ(column_texts(r, "ED"), (Names{"gamma", "alpha two"}));

    // Without "Key", decimal texts are ids (a group of ids), others names.
    Req mixed = select("Realtime", {"GN", "AV"});
    // With no "Key", the decimal text is taken as I1's id and the other text as a name.
    mixed.names = {std::to_string(t.id("PLANT.N.I1")), "PLANT.N.R1"};
    r = ask(*c, mixed.bytes());
    EXPECT_EQ(column_texts(r, "GN"), (Names{"PLANT.N.I1", "PLANT.N.R1"}));
    ASSERT_EQ(r.rows.size(), 2u);
    // AV is column 1; I1 is a constant 7 and R1 a constant 100.25.
    EXPECT_EQ(r.rows[0][1], Cell(7.0));
    EXPECT_EQ(r.rows[1][1], Cell(100.25));
    EXPECT_EQ(r.columns[1].type, 7);

    // A point of the other server's database is not served here.
    Req other = select("Point", {"GN"});
    // OTHER belongs to server 2, so this server answers -10 as for an unknown key.
    other.ids = {t.id("OTHER.X.Z")};
    EXPECT_EQ(ask(*c, other.bytes()).errno_(), -10);
}

// The served Point rows in plant order are A1, A2, A3, I1, D1, R1 and B1. "a,b" skips a rows and
// keeps b, and a single number keeps that many from the start. So "5,10" leaves R1 and B1, and
// "9,3" skips past the end and leaves none.
TEST_F(SimTable, LimitSkipsAndKeepsAndCountIgnoresIt) {
    struct Case {
        const char* limit;
        Names expected;
    } cases[] = {
        {"0,2", {"PLANT.N.A1", "PLANT.N.A2"}},
        {"2", {"PLANT.N.A1", "PLANT.N.A2"}},
        {"5,10", {"PLANT.N.R1", "PLANT.M.B1"}},
        {"9,3", {}},
    };
    for (const Case& k : cases) {
        Req r = select("Point", {"GN"});
        r.options["Limit"] = k.limit;
        EXPECT_EQ(column_texts(ask(*c, r.bytes()), "GN"), k.expected) << k.limit;
    }
    // Three points have unit bar (A1, A2 and B1). The count is 3 even under Limit "0,1", and it
    // comes back as type 5, an eight-byte integer.
    Req count = select("Point", {"count(*)"});
    count.options["Limit"] = "0,1";
    count.filters = {{"EU", 0, "'bar'"}};
    tw::Response r = ask(*c, count.bytes());
    ASSERT_EQ(r.columns.size(), 1u);
    EXPECT_EQ(r.columns[0].name, "count(*)");
    EXPECT_EQ(r.columns[0].type, 5);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], Cell(int64_t{3}));

    Req bad = select("Point", {"GN"});
    // A Limit that is not a number is a malformed request (-1), not a missing object.
    bad.options["Limit"] = "ten";
    EXPECT_EQ(ask(*c, bad.bytes()).errno_(), -1);
}

// --- filters ------------------------------------------------------------

TEST_F(SimTable, EveryFilterOperatorOnTextAndNumbers) {
    // The cases expect: op 0 equal, 1 not equal, 2 greater, 3 less, 4 greater or equal, 5 less or
    // equal, 6 and 7 in a list of text or numbers, 8 like (case-insensitive, % any run, _ one
    // character), 9 not like, 10 regular expression. Quotes around a text value are optional.
    // "PLANT._.__" matches all seven because each node and point name has exactly one and two
    // characters.
    struct Case {
        const char* table;
        std::vector<Filter> filters;
        Names expected;
    } cases[] = {
        {"Point", {{"EU", 0, "'bar'"}}, {"PLANT.N.A1", "PLANT.N.A2", "PLANT.M.B1"}},
        {"Point", {{"EU", 1, "bar"}, {"RT", 0, "0"}}, {"PLANT.N.A3"}},
        {"Realtime", {{"AV", 2, "2.5"}}, {"PLANT.N.I1", "PLANT.N.R1", "PLANT.M.B1"}},
        {"Realtime", {{"AV", 3, "1.5"}}, {"PLANT.N.A3", "PLANT.N.D1"}},
        {"Realtime", {{"AV", 4, "7"}}, {"PLANT.N.I1", "PLANT.N.R1"}},
        {"Realtime", {{"AV", 5, "1"}}, {"PLANT.N.A3", "PLANT.N.D1"}},
        {"Point", {{"GN", 6, "('PLANT.N.A2','PLANT.M.B1')"}}, {"PLANT.N.A2", "PLANT.M.B1"}},
        {"Point", {{"RT", 7, "(0,3)"}}, {"PLANT.N.D1", "PLANT.N.R1"}},
        {"Point", {{"GN", 8, "'plant.n.a%'"}}, {"PLANT.N.A1", "PLANT.N.A2", "PLANT.N.A3"}},
        {"Point", {{"GN", 8, "PLANT._.__"}}, {"PLANT.N.A1", "PLANT.N.A2", "PLANT.N.A3", "PLANT.N.I1", "PLANT.N.D1", "PLANT.N.R1", "PLANT.M.B1"}},
        {"Point", {{"GN", 9, "'PLANT.N.%'"}}, {"PLANT.M.B1"}},
        {"Point", {{"ED", 10, "'^alpha'"}}, {"PLANT.N.A1", "PLANT.M.B1"}},
        // Relations fold left to right: (EU = bar AND ED like %two) OR GN = ...R1
        {"Point", {{"EU", 0, "bar"}, {"ED", 8, "%two", 0}, {"GN", 0, "PLANT.N.R1", 1}}, {"PLANT.N.R1", "PLANT.M.B1"}},
        // ... and (GN like %A% OR RT = 3) AND EU != bar
        {"Point", {{"GN", 8, "%.A%"}, {"RT", 0, "3", 1}, {"EU", 1, "bar", 0}}, {"PLANT.N.A3", "PLANT.N.I1"}},
    };
    // Each case selects only GN and compares the names in plant order, so the server must keep
    // that order after filtering.
    for (const Case& k : cases) {
        Req r = select(k.table, {"GN"});
        r.filters = k.filters;
        tw::Response resp = ask(*c, r.bytes());
        EXPECT_EQ(resp.errno_(), 0) << resp.error();
        EXPECT_EQ(column_texts(resp, "GN"), k.expected) << k.table << " " << k.filters[0].name << " op "
                                                         << k.filters[0].op << " " << k.filters[0].value;
    }
}

// --- errors -------------------------------------------------------------

TEST_F(SimTable, ErrorsAnswerErrnoAndErrorAndTheConnectionGoesOn) {
    // Builds each faulty request separately, since only one field differs from a valid select.
    Req unknown_column = select("Point", {"GN", "NOPE"});
    Req unknown_filter = select("Point", {"GN"});
    unknown_filter.filters = {{"NOPE", 0, "1"}};
    Req bad_operator = select("Point", {"GN"});
    bad_operator.filters = {{"GN", 11, "x"}};
    Req not_a_number = select("Realtime", {"GN"});
    not_a_number.filters = {{"AV", 2, "'high'"}};
    Req bad_pattern = select("Point", {"GN"});
    bad_pattern.filters = {{"GN", 10, "(["}};
    Req unknown_key = select("Point", {"GN"});
    unknown_key.options["Key"] = "GN";
    unknown_key.names = {"PLANT.N.NOPE"};
    Req unknown_action = select("Point", {"GN"});
    unknown_action.options["Action"] = "Explode";
    struct Case {
        const char* what;
        Bytes request;
        int64_t code;
        const char* error;
    } cases[] = {
        {"table", select("Nowhere").bytes(), -10, "no such table: \"Nowhere\""},
        {"column", unknown_column.bytes(), -10, "no such column: \"NOPE\""},
        {"filter column", unknown_filter.bytes(), -10, "no such column: \"NOPE\""},
        {"operator", bad_operator.bytes(), -1, nullptr},
        {"number", not_a_number.bytes(), -1, nullptr},
        {"pattern", bad_pattern.bytes(), -1, nullptr},
        {"key", unknown_key.bytes(), -10, "no such key: \"PLANT.N.NOPE\""},
        {"action", unknown_action.bytes(), -1, "action \"Explode\" not served on \"Point\""},
        {"not msgpack", hex("81 c1"), -1, nullptr},
        {"nested too deep", nested(70), -1, nullptr},
        {"no end marker", hex("81 a6 41 63 74 69 6f 6e a6 53 65 6c 65 63 74"), -1, nullptr},
    };
    // For each error, the answer must be a header alone: Errno, a non-empty Error, no Columns and
    // nothing after the end marker. A following time request must still be answered, so an error
    // never closes the connection. Missing objects give -10 and malformed requests give -1.
    for (const Case& k : cases) {
        tw::Response r = ask(*c, k.request);
        EXPECT_EQ(r.errno_(), k.code) << k.what;
        EXPECT_FALSE(r.has_columns) << k.what;
        EXPECT_FALSE(r.error().empty()) << k.what;
        if (k.error) {
            EXPECT_EQ(r.error(), k.error) << k.what;
        }
        EXPECT_TRUE(r.ended) << k.what;  // the header alone
        EXPECT_EQ(round_trip(*c, time_request()), time_reply()) << k.what;
    }
}

// A header that announces its columns' places wrongly, or key bytes it does
// not hold, is refused rather than read on a guess.
TEST_F(SimTable, InconsistentLayoutsAreRefused) {
    // GN is variable and must start after the one-byte bitmap, so offset 0 is inconsistent.
    tw::Writer wrong_offset;
    wrong_offset.map(3).str("Action").str("Select").str("Table").str("Point").str("Columns").array(1);
    wrong_offset.column("GN", 9, 0, 0).nil();
    tw::Writer wrong_length;
    wrong_length.map(3).str("Action").str("Select").str("Table").str("Point").str("Columns").array(1);
    // ID is type 4, whose fixed width is 4, so a length of 2 contradicts its type.
    wrong_length.column("ID", 4, 2, 0).nil();
    tw::Writer short_keys;
    short_keys.map(3).str("Action").str("Select").str("Table").str("Point").str("Indexes").byte(0xc9);
    rawc::put32(short_keys.b, 9);  // says one key, holds two
    // Type 20 and a 32-bit array count of 2, as int_keys writes them. Two five-byte keys make the
    // real body 5 + 10 = 15 bytes, not 9.
    short_keys.byte(20).byte(0xdd);
    rawc::put32(short_keys.b, 2);
    short_keys.i32_key(t.id("PLANT.N.A1")).i32_key(t.id("PLANT.N.A2")).nil();
    // Each layout must be refused with -1 rather than answered from a guessed reading.
    for (const Bytes& request : {wrong_offset.b, wrong_length.b, short_keys.b}) {
        tw::Response r = ask(*c, request);
        EXPECT_EQ(r.errno_(), -1) << r.error();
    }
}

// --- batches ------------------------------------------------------------

TEST(SimTableBatches, ResponsesComeInBatchesOfTheConfiguredSize) {
    // A batch size of 3 over the seven served Realtime rows gives batches of 3, 3 and 1.
    TableSim t(3);
    ASSERT_TRUE(t.sim.started);
    auto c = logged_in(t.sim.port());
    tw::Response r = ask(*c, select("Realtime").bytes());
    EXPECT_EQ(r.batches, (std::vector<size_t>{3, 3, 1}));
    EXPECT_EQ(column_texts(r, "GN").size(), 7u);
    // No point matches, so the answer still has its Columns header but carries no batch at all
    // before the end marker.
    Req none = select("Point", {"GN"});
    none.filters = {{"GN", 0, "nothing"}};
    r = ask(*c, none.bytes());
    EXPECT_TRUE(r.has_columns);
    EXPECT_TRUE(r.batches.empty());
    EXPECT_TRUE(r.ended);
}

// A response longer than a block travels in several blocks of one message.
TEST(SimTableBatches, LargeResponsesSpanBlocks) {
    // A batch size of 1 with 3000 copies of one id. The expected 3000 rows show that duplicate
    // keys are answered each time, not merged.
    TableSim t(1);
    ASSERT_TRUE(t.sim.started);
    auto c = logged_in(t.sim.port());
    Req r = select("Point");
    r.ids.assign(3000, t.id("PLANT.N.A1"));
    ASSERT_TRUE(c->send_block(r.bytes()));
    Bytes message;
    int blocks = 0;
    // Concatenates block payloads until the block flagged as the end of the message.
    for (;;) {
        rawc::Block b;
        ASSERT_TRUE(c->read_block(b));
        message.insert(message.end(), b.payload.begin(), b.payload.end());
        ++blocks;
        if (b.eom) break;
    }
    // More than one block proves the server split a single response message.
    EXPECT_GT(blocks, 1);
    tw::Response resp = tw::parse_response(message);
    EXPECT_FALSE(resp.bad);
    EXPECT_EQ(resp.rows.size(), 3000u);
    EXPECT_EQ(resp.batches.size(), 3000u);
}

// --- ExecSQL ------------------------------------------------------------

TEST_F(SimTable, ExecSqlSelectsLikeTheStatementsTheServicesSend) {
    // An ExecSQL request carries only options, with no Columns, Indexes or Filters.
    auto sql = [&](const std::string& statement) {
        Req r;
        r.options = {{"Action", "ExecSQL"}, {"Reqid", "1"}, {"SQL", statement}};
        return ask(*c, r.bytes());
    };
    tw::Response r = sql("Select * from Point where GN like 'PLANT.M.%'");
    EXPECT_EQ(r.errno_(), 0) << r.error();
    EXPECT_EQ(column_texts(r, "GN"), Names{"PLANT.M.B1"});
    // "*" returns all Point columns, more than ten.
    EXPECT_GT(r.columns.size(), 10u);
    r = sql("Select * from Realtime where GN like 'PLANT.N.%'");
    // Six of the seven PLANT points are in node N.
    EXPECT_EQ(column_texts(r, "GN").size(), 6u);
    EXPECT_EQ(r.options["Table"].s, "Realtime");
    // AND binds before OR. AV >= 3 gives I1, R1 and B1, and not like '%.R1' drops R1; OR adds A1,
    // giving plant order A1, I1, B1. Lower-case keywords, limit and a trailing semicolon are
    // accepted.
    r = sql("select GN, AV from Realtime where AV >= 3 and GN not like '%.R1' or GN = 'PLANT.N.A1' limit 0,5;");
    EXPECT_EQ(column_texts(r, "GN"), (Names{"PLANT.N.A1", "PLANT.N.I1", "PLANT.M.B1"}));
    EXPECT_EQ(r.columns.size(), 2u);
    r = sql("SELECT count(*) FROM Point WHERE EU IN ('bar', 'h')");
    ASSERT_EQ(r.rows.size(), 1u);
    // Units bar (A1, A2, B1) and h (I1) give 4.
    EXPECT_EQ(r.rows[0][0], Cell(int64_t{4}));
    r = sql("Select * from Nowhere");
    EXPECT_EQ(r.errno_(), -10);
    // A non-select statement, a like without its pattern and an unterminated quote are each
    // malformed (-1).
    for (const char* bad : {"Delete from Point", "Select * from Point where GN like", "Select * from Point where GN = 'x"}) {
        r = sql(bad);
        EXPECT_EQ(r.errno_(), -1) << bad;
    }
}

// --- gateways -----------------------------------------------------------

// Behind a gateway the answer is one raw byte; the request carries the
// gateway's mode before its own "Option" text.
TEST(SimTableGateway, TheyTakeTheirPrefixAndAnswerOneByte) {
    // Each case runs its own server, configured with that gateway.
    struct Case {
        zcsim::Gateway gateway;
        uint8_t hello;   // what the client sends after the handshake start
        const char* prefix;
    } cases[] = {{zcsim::Gateway::Iso, 0x00, "iso,"}, {zcsim::Gateway::Wall, 0xFF, "wall,"}};
    for (const Case& k : cases) {
        TableSim t(1000, k.gateway);
        ASSERT_TRUE(t.sim.started);
        rawc::Client c(t.sim.port());
        if (k.gateway == zcsim::Gateway::Wall) {
            // The Wall gateway sends 0x07 first, before the client's hello.
            ASSERT_EQ(c.recv_byte(), 0x07);
        }
        ASSERT_TRUE(c.send_byte(k.hello));
        // The server echoes the hello byte back.
        ASSERT_EQ(c.recv_byte(), k.hello);
        Req r = select("Point", {"GN"});
        r.ids = {t.id("PLANT.N.A1")};
        r.options["Option"] = std::string(k.prefix) + "control";
        ASSERT_TRUE(c.send_block(r.bytes()));
        // With the gateway's own prefix the single answer byte is 0x00. Without the prefix, or
        // with the prefix but an unknown table, it is 0x01.
        EXPECT_EQ(c.recv_byte(), 0x00) << k.prefix;
        r.options["Option"] = "control";  // no prefix
        ASSERT_TRUE(c.send_block(r.bytes()));
        EXPECT_EQ(c.recv_byte(), 0x01) << k.prefix;
        r.options["Option"] = k.prefix;
        r.options["Table"] = "Nowhere";
        ASSERT_TRUE(c.send_block(r.bytes()));
        EXPECT_EQ(c.recv_byte(), 0x01) << k.prefix;
        // Nothing follows the single byte: no table response is sent behind a gateway.
        EXPECT_FALSE(c.readable_within(100));
        // The server records each Option text as received, prefix included, in arrival order.
        EXPECT_EQ(t.sim.server.stats().table_options,
                  (std::vector<std::string>{std::string(k.prefix) + "control", "control", k.prefix}));
    }
}

// --- rows in requests ---------------------------------------------------

// The rows a request carries (inserts and updates) are read by their
// columns' layout: the writer's example batch, with the value present and
// absent, and a masked int16 and a variant.
TEST(SimTableRead, RowsAreReadByTheirLayout) {
    tw::Writer w;
    w.map(2).str("Action").str("Update").str("Columns").array(4);
    // ID at 0 (4 bytes), DS at 4 (2) and AV at 6 (8) fill 14 bytes. With the one-byte bitmap after
    // them, variable TM starts at 15.
    w.column("ID", 4, 4, 0).column("TM", 9, 0, 15).column("DS", 3, 2, 4).column("AV", 7, 8, 6);
    w.array(2).raw(hex("c7 13 20 00 00 03 e9 00 00 3f f8 00 00 00 00 00 00 0f c4 02 61 62"));
    w.raw(hex("c7 11 20 00 00 03 e9 00 00 3f f8 00 00 00 00 00 00 0d c4 00"));
    // An empty batch then the end marker close the rows.
    w.array(0).nil();
    zcsim::TableRequest req;
    std::string why;
    ASSERT_TRUE(read_request(w.b, req, why)) << why;
    ASSERT_EQ(req.rows.size(), 2u);
    using V = zcsim::TableValue;
    // The first row has every bit set. The second lacks TM's bit, so TM reads as std::monostate
    // although the row still carries an empty binary for it.
    EXPECT_EQ(req.rows[0].values, (std::vector<V>{int64_t{1001}, std::string("ab"), int64_t{0}, 1.5}));
    EXPECT_EQ(req.rows[1].values, (std::vector<V>{int64_t{1001}, std::monostate{}, int64_t{0}, 1.5}));

    tw::Writer m;
    m.map(1).str("Columns").array(2);
    // A column map with a fifth key, "Mask", written by hand because column() writes only four.
    m.map(5).str("Name").str("DS").str("Type").integer(3).str("Length").integer(2).str("Offset").integer(0)
        .str("Mask").integer(1);
    m.column("AV", 11, 0, 5);
    m.array(1).raw(hex("c7 10 20 00 05 00 ff 03 c4 09 07 3f f8 00 00 00 00 00 00")).nil();
    ASSERT_TRUE(read_request(m.b, req, why)) << why;
    ASSERT_EQ(req.rows.size(), 1u);
    EXPECT_EQ(req.rows[0].values, (std::vector<V>{int64_t{5}, 1.5}));
    // The mask read from the row is kept beside the values, one per masked column.
    EXPECT_EQ(req.rows[0].masks[0], 0xff);

    // A row that announces more bytes than it holds, and one whose value
    // runs past the message.
    for (const char* row : {"c7 14 20 00 00 03 e9 00 00 3f f8 00 00 00 00 00 00 0f c4 02 61 62",
                            "c7 13 20 00 00 03 e9 00 00 3f f8 00 00 00 00 00 00 0f c4 7f 61 62"}) {
        tw::Writer bad;
        bad.map(1).str("Columns").array(4);
        bad.column("ID", 4, 4, 0).column("TM", 9, 0, 15).column("DS", 3, 2, 4).column("AV", 7, 8, 6);
        bad.array(1).raw(hex(row)).nil();
        // Each must fail rather than read bytes the row or message does not hold.
        EXPECT_FALSE(read_request(bad.b, req, why)) << row;
    }
    // A batch announcing 2^32-1 rows is refused before anything is kept.
    tw::Writer huge;
    huge.map(1).str("Columns").array(1).column("ID", 4, 4, 0).raw(hex("dd ff ff ff ff"));
    // The count must be refused before rows are reserved or read.
    EXPECT_FALSE(read_request(huge.b, req, why));
}
