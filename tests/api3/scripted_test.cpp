// The second-generation exchange against a scripted server: the request
// bytes pinned, and responses that are short, malformed or far larger than
// they claim give codes (or the rows read so far), never a crash or a leak.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "response_bytes.h"
#include "support/scripted_session.h"
#include "zcapi4.h"

namespace {

using namespace api3test;

// Turns "aa bb cc" into bytes, reading two hex digits at every third character, so the text must
// separate pairs by exactly one space.
Bytes hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 3) out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The realtime select by two ids must produce exactly the bytes given, after undoing any LZ4
// compression.
TEST(Exchange, GetValueSendsTheRealtimeSelectByteForByte) {
    ScriptedSession s;
    // The single scripted reply is a header without columns, so the iterator exists but reaches
    // its end on the first next.
    s.start({}, {{header({})}});
    const int ids[] = {1001, 1002};
    ZC3Result* r = zc3_get_value(s.client, ids, 2);
    ZC3Iterator* it = zc3_result_iterator(r);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(zc3_iterator_next(it), 1);
    zc3_free_iterator(it);
    zc3_free_result(r);
    s.finish();
    ASSERT_EQ(s.requests.size(), 1u);
    const Bytes want = hex(
        "85 a6 41 63 74 69 6f 6e a6 53 65 6c 65 63 74 a5 52 65 71 69 64 a1 31 a5 54 61 62 6c 65 "
        "a8 52 65 61 6c 74 69 6d 65 "
        "a7 43 6f 6c 75 6d 6e 73 91 84 a4 4e 61 6d 65 a1 2a a4 54 79 70 65 00 a6 4c 65 6e 67 74 68 00 "
        "a6 4f 66 66 73 65 74 01 a7 49 6e 64 65 78 65 73 c9 00 00 00 0f 14 dd 00 00 00 02 d2 00 00 03 e9 "
        "d2 00 00 03 ea 90 c0 ");
    // Guards the hex literal itself, so a dropped or extra pair shows up as a size mismatch before
    // the content compare.
    EXPECT_EQ(want.size(), 108u);
    EXPECT_EQ(plain(s.requests[0]), want);
}

// A history insert of one row must go out as one batch followed by the end marker.
TEST(Exchange, ModificationRowsTravelAsOneBatch) {
    // Time 0 formats as 1970-01-01 00:00:00 only in UTC, which the expected tail spells out.
    setenv("TZ", "UTC", 1);
    tzset();
    ScriptedSession s;
    // The reply has an EC column with one row holding 0, which zc3_iterator_error reports as the
    // row's code.
    s.start({}, {{join({header({{"EC", 4, 4, 0}}), batch({row(hex("00 00 00 00 "), 1, {})}), kEnd})}});
    service_t* q = zc3_modify_history(nullptr, 1, 1001);
    zc3_fill_history(q, 0, 0, 1.5);
    ZC3Result* r = zc3_commit(s.client, q);
    ZC3Iterator* it = zc3_result_iterator(r);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(zc3_iterator_error(it), 0);
    zc3_free_iterator(it);
    zc3_free_result(r);
    s.finish();
    ASSERT_EQ(s.requests.size(), 1u);
    const Bytes m = plain(s.requests[0]);
    // The batch of one row, then the end marker: ID 1001, TM, DS 0, AV 1.5.
    const std::string tm = "1970-01-01 00:00:00";
    // The row's time is sent as variable text after this prefix, then 0xc0 closes the message.
    Bytes tail = hex("91 c7 24 20 00 00 03 e9 00 00 3f f8 00 00 00 00 00 00 0f c4 13 ");
    tail.insert(tail.end(), tm.begin(), tm.end());
    tail.push_back(0xc0);
    ASSERT_GE(m.size(), tail.size());

    // Only the tail is compared because the header part of the request is pinned by the realtime
    // select test.
    EXPECT_EQ(Bytes(m.end() - static_cast<long>(tail.size()), m.end()), tail);
}

// One malformed reply; iterator says whether zc3_result_iterator still returns an iterator, and
// rows how many rows it yields before the fault.
struct Hostile {
    const char* name;
    Bytes reply;
    bool iterator;  // an iterator still comes back (with the rows before the fault)
    int rows;
};

const std::vector<Col> kIdCol = {{"ID", 4, 4, 0}};

// A row whose fixed part is the id as four big-endian bytes, with presence byte 1 and no variable
// cells.
Bytes id_row(uint32_t id) {
    Bytes f;
    be32(f, id);
    return row(f, 1, {});
}

// Drops the last n bytes; n must not exceed the size.
Bytes cut(Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
}

std::vector<Hostile> hostile_cases() {
    return {
        {"empty message", {}, false, 0},
        {"header cut short", cut(header(kIdCol), 3), false, 0},
        {"not a map", hex("93 01 02 03 "), false, 0},
        {"column count beyond the message", hex("81 a7 43 6f 6c 75 6d 6e 73 dd 7f ff ff ff "), false, 0},
        {"key extension of type 22", hex("81 a7 49 6e 64 65 78 65 73 c9 00 00 00 05 16 dd 00 00 00 00 "), false, 0},
        {"70-byte key", join({hex("81 d9 46 "), Bytes(70, 'k'), hex("00 ")}), false, 0},
        {"no end marker", join({header(kIdCol), batch({id_row(1)})}), true, 1},
                // Refused before any row is made: the rest of the message cannot hold them.
        {"batch promising more rows than sent", join({header(kIdCol), hex("dd 00 10 00 00 "), id_row(1)}), true, 0},
        // The extension's length is not checked against the row; the next
        // batch then finds the message over.
        {"extension longer than its row", join({header(kIdCol), hex("91 c7 ff 20 00 00 00 01 01 ")}), true, 1},
        {"string where a batch belongs", join({header(kIdCol), batch({id_row(1)}), hex("a1 41 ")}), true, 1},
        {"row after a good one cut short", join({header(kIdCol), batch({id_row(1), id_row(2)}), hex("91 c7 05 ")}),
         true, 2},
    };
}

class HostileResponse : public ::testing::TestWithParam<Hostile> {};

// Each hostile reply must end in either no iterator or the rows read before the fault, and the
// client handle must then refuse further work.
TEST_P(HostileResponse, GivesACodeOrTheRowsBeforeTheFault) {
    const Hostile& c = GetParam();
    ScriptedSession s;
    s.start({}, {{c.reply, false, true}});
    const int ids[] = {1};
    ZC3Result* r = zc3_get_value(s.client, ids, 1);
    ZC3Iterator* it = zc3_result_iterator(r);
    EXPECT_EQ(it != nullptr, c.iterator);
    if (it) {
        int n = 0;
        int id = 0;
        // Counts the first row only if its id can be read, then one more for each next that
        // returns 0.
        if (zc3_iterator_get_id(it, &id) == 0) {
            ++n;
            while (zc3_iterator_next(it) == 0) ++n;
        }
        EXPECT_EQ(n, c.rows);
    }
    zc3_free_iterator(it);
    // The connection was given up: the history delete reports a code.
    EXPECT_NE(zc3_delete_history(s.client, 1, 0, 10), 0);
    zc3_free_result(r);
    s.finish();
}

// gtest names must be alphanumeric or underscore, so every other character of the case name
// becomes '_'; the unsigned char cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Replies, HostileResponse, ::testing::ValuesIn(hostile_cases()),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The first reply carries errno -10 and the second a normal empty result, so the same handle
// returns -10 and then 0.
TEST(Exchange, DeleteHistoryReturnsTheResponsesErrorNumber) {
    ScriptedSession s;
    s.start({}, {{header({}, -10)}, {join({header(kIdCol), batch({}), kEnd})}});
    EXPECT_EQ(zc3_delete_history(s.client, 1001, 0, 10), -10);
    EXPECT_EQ(zc3_delete_history(s.client, 1001, 0, 10), 0) << "the handle stays usable";
    s.finish();
    ASSERT_EQ(s.requests.size(), 2u);
    const std::string sent(s.requests[0].begin(), s.requests[0].end());
    // The request is searched as plain text for the table, action and option names.
    for (const char* part : {"Archive", "Delete", "begin", "end"}) EXPECT_NE(sent.find(part), std::string::npos) << part;
    EXPECT_EQ(s.requests[0].back(), 0xc0);
    // A null client gives -1 without any exchange.
    EXPECT_EQ(zc3_delete_history(nullptr, 1, 0, 1), -1);
}

}  // namespace
