// The table protocol against an independent MessagePack codec (Debian's
// python3-msgpack): what this library writes decodes there to the expected
// maps and extension payloads, and headers built there read back here.
#include <gtest/gtest.h>

#include <sstream>

#include "table/zc_service.h"
#include "tables_fixture.h"
#include "transport/external_tools.h"

namespace {

// The trailing space lets the script path follow the interpreter in one command line; each call
// below appends the peer script and its arguments to it.
const char* kPeer = "/usr/bin/python3 ";

// Writes the payload to a temporary file, runs the peer script's decode mode on it and returns
// standard output split into lines, one line per decoded item as the tests read them. A non-zero
// exit status is reported as a failure, but the lines are still returned, so the caller's size
// check shows what came back.
std::vector<std::string> decoded(const Bytes& payload) {
    TempFile file(payload);
    const CommandResult r = run_command(kPeer + source_path("tests/tables/msgpack_peer.py") + " decode " + file.path());
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines;
    std::istringstream in(std::string(r.out.begin(), r.out.end()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Asks the peer script to build a header for one key kind and turns its printed text into bytes
// through hex.
Bytes peer_header(const std::string& keys) {
    const CommandResult r = run_command(kPeer + source_path("tests/tables/msgpack_peer.py") + " header " + keys);
    EXPECT_EQ(r.status, 0);
    std::string text(r.out.begin(), r.out.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return hex(text);
}

// Builds one request with text, integer and float options, a table with a fifth column that
// carries a mask and an expression, two rows, a filter and a text key list. It writes request,
// content and flush into one payload and expects the peer to decode exactly three items: the
// header map, one list with an extension per row, and nil.
TEST(MsgpackInterop, OurRequestAndRowsDecodeToTheExpectedItems) {
    MessagePtr m(zc2_new_request());
    zc2_set_option(m.get(), "Action", "Select");
    zc2_set_option(m.get(), "Reqid", "1");
    // A value outside the 32-bit range, expected back unchanged as 'Wide': -5000000000.
    zc2_set_option_int(m.get(), "Wide", -5000000000LL);
    TypedValue f{};
    f.type = VALUE_FLOAT;
    f.payload.real = 0.5;
    zc2_set_option_value(m.get(), "Single", &f);
    // Released because zc2_set_table below hands the table to the message; the raw pointer stays
    // usable for adding the column, binding and writing content.
    ZCBaseObject* t = four_column_table("Point").release();
    zc2_add_column(t, "DM", VALUE_INT8, 0, 1, nullptr, "DM>0");
    append_sample_row(t, "ab");
    // Binds the masked column of the first row, which is current after append_sample_row; the
    // second row leaves this column unbound and its TM null, so its extension differs.
    zc2_bind_int8(t, 4, -1, 0x0F);
    append_sample_row(t, nullptr);
    zc2_set_table(m.get(), t);
    zc2_add_filter(m.get(), "GN", 8, "W3.%", 1);
    const char* names[] = {"A1", "B22"};
    // This call also fills 'Key': 'GN', which appears in the header beside the 'Indexes'
    // extension.
    zc2_set_indices_string(m.get(), "GN", 2, names);
    const Bytes payload = payload_written_by([&](ZCBuffer& b) {
        zc2_write_request(&b, m.get());
        zc2_write_content(&b, t);
        zc2_flush_content(&b);
    });
    const std::vector<std::string> items = decoded(payload);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0],
              "{'Action': 'Select', 'Key': 'GN', 'Reqid': '1', 'Single': 0.5, 'Table': 'Point', "
              "'Wide': -5000000000, "
              "'Columns': [{'Name': 'ID', 'Type': 4, 'Length': 4, 'Offset': 0}, "
              "{'Name': 'TM', 'Type': 9, 'Length': 0, 'Offset': 17}, "
              "{'Name': 'DS', 'Type': 3, 'Length': 2, 'Offset': 4}, "
              "{'Name': 'AV', 'Type': 7, 'Length': 8, 'Offset': 6}, "
              "{'Name': 'DM', 'Type': 2, 'Length': 1, 'Offset': 14, 'Mask': 1, 'Expr': 'DM>0'}], "
              "'Indexes': ext(25,dd00000002a24131a3423232), "
              "'Filters': [{'L': 'GN', 'O': 8, 'R': 'W3.%', 'Or': 1}]}");
    EXPECT_EQ(items[1],
              "[ext(32,000003e900003ff8000000000000ff0f1fc4026162), "
              "ext(32,000003e900003ff800000000000000000dc400)]");
    EXPECT_EQ(items[2], "nil");
}

// One peer header per key kind: kind names the script's mode, and key_kind, ints and texts hold
// the key kind and keys expected after reading.
struct PeerKeys {
    const char* kind;
    int key_kind;
    std::vector<int64_t> ints;
    std::vector<std::string> texts;
};

TEST(MsgpackInterop, PeerHeadersReadBack) {
    const PeerKeys cases[] = {
        {"int32", 5, {7, -8, 2147483647}, {}},
        {"int64", 5, {-1, 5000000000LL, 0}, {}},
        {"text", 9, {}, {"W3.N1.P1", "", std::string(40, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ReadBuffer rb(peer_header(c.kind), 13);
        service_t* raw = nullptr;
        // zc2_get_response allocates the message into raw and returns 0 on success; MessagePtr
        // then owns it, so it is freed even when a later ASSERT ends the iteration.
        ASSERT_EQ(zc2_get_response(&rb.in, &raw), 0);
        MessagePtr m(raw);
        char buf[32];
        EXPECT_EQ(m->action, "Select");
        EXPECT_EQ(m->async, 1);  // true, an integer mirror
        EXPECT_EQ(zc2_get_option_value(m.get(), "Nothing"), nullptr);  // nil removes
        EXPECT_EQ(zc2_get_option_int(m.get(), "Small"), -5);
        EXPECT_EQ(zc2_get_option_int(m.get(), "Wide16"), 40000);
        EXPECT_EQ(zc2_get_option_int(m.get(), "Wide32"), -70000);
        EXPECT_EQ(zc2_get_option_value(m.get(), "Wide64")->type, VALUE_INT64);
        EXPECT_EQ(zc2_get_option_int(m.get(), "Wide64"), int64_t{1} << 40);
        EXPECT_EQ(zc2_get_option_value(m.get(), "Single")->type, VALUE_FLOAT);
        EXPECT_STREQ(zc2_get_option(m.get(), "Single", buf, sizeof buf), "0.5");
        EXPECT_STREQ(zc2_get_option(m.get(), "Double", buf, sizeof buf), "0.1");
        const TypedValue* blob = zc2_get_option_value(m.get(), "Blob");
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(blob->length, 3);
        EXPECT_EQ(static_cast<const uint8_t*>(blob->payload.bytes)[2], 0xff);
        const TypedValue* tagged = zc2_get_option_value(m.get(), "Tagged");
        ASSERT_NE(tagged, nullptr);
        EXPECT_EQ(tagged->type, VALUE_BINARY);
        EXPECT_EQ(tagged->subtype, 5);
        EXPECT_EQ(zc2_get_option_value(m.get(), "Unknown"), nullptr);
        EXPECT_EQ(zc2_get_option_value(m.get(), "Other"), nullptr);
        EXPECT_EQ(zc2_get_option_value(m.get(), "drop"), nullptr);
        EXPECT_STREQ(zc2_get_option(m.get(), "mode", buf, sizeof buf), "raw");
        EXPECT_EQ(zc2_get_option_int(m.get(), "interval"), 60);
        EXPECT_EQ(zc2_get_errno(m.get()), 7);
        ZCBaseObject* t = zc2_get_table(m.get());
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(zc2_column_count(t), 3);
        EXPECT_STREQ(zc::ZCTablet::from(t)->cols().name(), "Realtime");
        EXPECT_EQ(zc2_column_type(t, 1), VALUE_STRING);
        EXPECT_EQ(zc2_column_length(t, 1), 0);
        EXPECT_EQ(zc::ZCTablet::from(t)->cols().def(2)->mask, 1);
        ASSERT_EQ(zc2_get_filter_count(m.get()), 2);
        EXPECT_STREQ(zc2_get_filter(m.get(), 1)->name, "AV");
        EXPECT_EQ(zc2_get_filter(m.get(), 1)->relation, 1);
        // Both integer cases expect kind 5, even the int32 one.
        EXPECT_EQ(m->key_kind, c.key_kind);
        EXPECT_EQ(m->int_keys, c.ints);
        std::vector<std::string> texts(m->text_keys.begin(), m->text_keys.end());
        EXPECT_EQ(texts, c.texts);
    }
}

}  // namespace
