// Status commands and control writes against a scripted server: the
// "Realtime" update request pinned byte for byte for every command number,
// by id and by name, behind an iso gateway; the per-point codes of normal,
// short and refused replies; the control write's binary request and reply.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/scripted_session.h"
#include "table_bytes.h"
#include "zcapi4.h"

namespace {

// The two point ids that every id-based request here sends, one row each.
constexpr int32_t kIds[2] = {1001, 1002};

// The header of an update request: "Action", "Option", "Table", "Columns".
Mp update_head(const std::string& option) {
    // 0x84 opens a MessagePack map of four pairs. The value of "Columns" follows right after this
    // head.
    Mp m;
    m.raw({0x84}).str("Action").str("Update").str("Option").str(option);
    m.str("Table").str("Realtime").str("Columns");
    return m;
}

// A double cell: a bin8 header of 9 bytes, a 0x07 byte, then the f64. That makes 11 bytes, the
// figure the row lengths below add for each value.
Mp variant_double(Mp m, double v) { return m.raw({0xc4, 0x09, 0x07}).f64(v); }

// One status command: the flag passed to zc2_command and the DS/mask pair every row must carry.
// value marks the commands that also send an "AV" column taken from kValues.
struct CommandCase {
    const char* title;
    int command;
    int flag;
    uint16_t ds;    // the status bits the rows carry
    uint16_t mask;  // the column's mask (0: no mask column, command 6)
    bool value;
};

const CommandCase kCommands[] = {
    {"1 clears 0x0020", 1, 1, 0x0000, 0x0020, false},
    {"2 flag 7 sets 0x0040", 2, 7, 0x0040, 0x0040, false},
    {"2 flag 0 clears 0x0040", 2, 0, 0x0000, 0x0040, false},
    {"3 flag 1 sets 0x2000", 3, 1, 0x2000, 0x2000, false},
    {"3 flag 0 clears 0x2000", 3, 0, 0x0000, 0x2000, false},
    {"4 forces 0x0100 whatever the flag", 4, 0, 0x0100, 0x0100, true},
    {"5 clears 0x0100 whatever the flag", 5, 1, 0x0000, 0x0100, false},
    {"6 writes the whole word", 6, 9, 0x0000, 0x0000, true},
};

const double kValues[2] = {1.5, -2.0};

// The request a command by id puts on the wire.
Bytes expected_by_id(const CommandCase& c, const std::string& option) {
    // Command 6 has no mask, so its DS cell is 2 bytes instead of 4 and the rest of the row shifts
    // by 2.
    const bool masked = c.mask != 0;
    const uint8_t ds_width = masked ? 4 : 2;
    Mp m = update_head(option);
    // 0x93 or 0x92 means three columns when a value is sent and two otherwise. "ID" sits at offset
    // 0 and "DS" at offset 4.
    m.raw({static_cast<uint8_t>(c.value ? 0x93 : 0x92)}).column("ID", 4, 4, 0).column("DS", 3, 2, 4, masked);
    // "AV" has width 0, and its offset is the size of the fixed part: id, DS and one byte.
    if (c.value) m.column("AV", 11, 0, static_cast<uint8_t>(4 + ds_width + 1));
    m.raw({0x92});
    for (int i = 0; i < 2; ++i) {
        // The fixed part of a row is a 4-byte id, the DS cells and one byte. Command 4 gives 4 + 4
        // + 1 = 9, plus the 11-byte double for an ext length of 20. Command 1 gives 9 alone, and
        // command 6 gives 7 + 11 = 18.
        const uint8_t cell0 = static_cast<uint8_t>(4 + ds_width + 1);
        // Each row is an ext8 (0xc7) of type 0x20 whose length covers all of its cells.
        m.raw({0xc7, static_cast<uint8_t>(cell0 + (c.value ? 11 : 0)), 0x20});
        m.be32(static_cast<uint32_t>(kIds[i])).be16(c.ds);
        if (masked) m.be16(c.mask);
        // This byte has one low bit per column: 0x03 for two columns and 0x07 for three, like the
        // 0x01 of the one-column reply rows below.
        m.raw({static_cast<uint8_t>(c.value ? 0x07 : 0x03)});
        if (c.value) m = variant_double(m, kValues[i]);
    }
    // 0xc0 closes the list of rows.
    return m.raw({0xc0}).b;
}

class StatusCommandBytes : public ::testing::TestWithParam<CommandCase> {};

TEST_P(StatusCommandBytes, RequestTableByIdIsPinned) {
    const CommandCase& c = GetParam();
    ScriptedSession s;
    s.start({}, {{codes_response({0, -10})}});
    // The results start at 7 so the test can see each slot overwritten by the code of its reply
    // row.
    int results[2] = {7, 7};
    EXPECT_EQ(zc2_command(s.client, c.command, 2, kIds, c.flag, kValues, results), 0);
    s.finish();
    ASSERT_EQ(s.requests.size(), 1u);
    // Command 6 goes out with Option "control", and all the others with "mmi".
    EXPECT_EQ(hex(s.requests[0]), hex(expected_by_id(c, c.command == 6 ? "control" : "mmi")));
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], -10);
}

// Test names carry both the command and the row index, because the same command appears twice with
// different flags.
INSTANTIATE_TEST_SUITE_P(Commands, StatusCommandBytes, ::testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<CommandCase>& info) {
                             return "command" + std::to_string(info.param.command) + "_" +
                                    std::to_string(info.index);
                         });

TEST(StatusCommandByName, ForceRowsCarryTheNamesAsGiven) {
    ScriptedSession s;
    s.start({}, {{codes_response({0, 0})}});
    // The lowercase name must go out byte for byte as the caller wrote it.
    const char* names[2] = {"unit1.boiler.drum_lvl", "AB"};
    int results[2] = {7, 7};
    EXPECT_EQ(zc2_force_tags(s.client, 2, names, kValues, results), 0);
    s.finish();
    ASSERT_EQ(s.requests.size(), 1u);
    // "DS" is the only fixed column: offset 0; "GN" and "AV" follow cell 0.
    Mp m = update_head("mmi");
    m.raw({0x93}).column("GN", 9, 0, 5).column("DS", 3, 2, 0, true).column("AV", 11, 0, 5);
    m.raw({0x92});
    for (int i = 0; i < 2; ++i) {
        const uint8_t n = static_cast<uint8_t>(std::strlen(names[i]));
        // The fixed part here is DS 0x0100, mask 0x0100 and the byte, 5 bytes in all. The bin8
        // name adds 2 + n and the double adds 11. That gives 5 + 2 + 2 + 11 = 20 for "AB" and 39
        // for the 21-character name.
        m.raw({0xc7, static_cast<uint8_t>(5 + 2 + n + 11), 0x20}).be16(0x0100).be16(0x0100).raw({0x07});
        m.raw({0xc4, n}).raw(Bytes(names[i], names[i] + n));
        m = variant_double(m, kValues[i]);
    }
    EXPECT_EQ(hex(s.requests[0]), hex(m.raw({0xc0}).b));
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
}

TEST(StatusCommandGateway, IsoGatewayPrefixesTheOptionAndTakesOneByte) {
    ScriptedSession s;
    // The iso peer answers with the single byte 0x00 instead of a table.
    s.start({.kind = PeerKind::Iso}, {{Bytes{0x00}, true}});
    int results[2] = {7, 7};
    EXPECT_EQ(zc2_clear_force(s.client, 2, kIds, results), 0);
    s.finish();
    ASSERT_EQ(s.requests.size(), 1u);
    // Only the head is compared here, to check that the option gains the "iso," prefix.
    const Bytes head = update_head("iso,mmi").b;
    ASSERT_GE(s.requests[0].size(), head.size());
    EXPECT_EQ(hex(Bytes(s.requests[0].begin(), s.requests[0].begin() + head.size())), hex(head));
    EXPECT_EQ(results[0], -1);  // no reply table: no codes
    EXPECT_EQ(results[1], -1);
}

// What comes back and what lands in the caller's array.
struct ReplyCase {
    // reply holds the scripted bytes, rc what the call returns, and results what each of the three
    // points' slots must hold afterwards.
    const char* title;
    Bytes reply;
    int rc;
    int results[3];
};

TEST(StatusCommandReplies, CodesLandInTheCallersArray) {
    const ReplyCase cases[] = {
        {"one code per point", codes_response({0, -10, 5}), 0, {0, -10, 5}},
        {"fewer rows than points", codes_response({0, 0}), 0, {-1, -1, -1}},
        {"more rows than points", codes_response({1, 2, 3, 4}), 0, {-1, -1, -1}},
        {"refused: no table", refusal_response(-10, "refused"), -10, {-1, -1, -1}},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedSession s;
        s.start({}, {{c.reply}});
        const int ids[3] = {1, 2, 3};
        // The 99 sits one slot past the three points and must never change.
        int results[4] = {7, 7, 7, 99};  // the last one lies past the array
        EXPECT_EQ(zc2_custom_control(s.client, 3, ids, 1, results), c.rc);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(results[i], c.results[i]) << i;
        EXPECT_EQ(results[3], 99);
    }
}

TEST(StatusCommandReplies, ReplyWithoutEcColumnLeavesMinusOne) {
    Mp m;
    // A 0x82 map with Errno 0 and one column named "XX". Without an "EC" column the call still
    // returns 0 but stores no code.
    m.raw({0x82}).str("Errno").raw({0x00}).str("Columns").raw({0x91}).column("XX", 4, 4, 0);
    m.raw({0x91, 0xc7, 0x05, 0x20}).be32(0).raw({0x01, 0xc0});
    ScriptedSession s;
    s.start({}, {{m.b}});
    int results[1] = {7};
    EXPECT_EQ(zc2_clear_force(s.client, 1, kIds, results), 0);
    EXPECT_EQ(results[0], -1);
}

TEST(StatusCommandReplies, BrokenRowBatchMarksTheConnectionBroken) {
    Mp m;
    m.raw({0x82}).str("Errno").raw({0x00}).str("Columns").raw({0x91}).column("EC", 4, 4, 0);
    // The batch announces two rows, but the first ends after its id, and neither the second row
    // nor the 0xc0 marker arrives.
    m.raw({0x92, 0xc7, 0x05, 0x20}).be32(0);  // the row stops short
    ScriptedSession s;
    s.start({}, {{m.b}});
    int results[2] = {7, 7};
    EXPECT_EQ(zc2_clear_force(s.client, 2, kIds, results), 0);
    EXPECT_EQ(results[0], -1);
    // The call reports 0, yet the client's status afterwards is -1.
    EXPECT_EQ(zc2_status(s.client), -1);
}

TEST(StatusCommandArguments, RefusedBeforeAnythingIsSent) {
    ScriptedSession s;
    // No replies are scripted, and every request sent lands in s.requests, which must stay empty.
    s.start({}, {});
    int results[1] = {7};
    // Command numbers 7 and 0 are refused with -10.
    EXPECT_EQ(zc2_command(s.client, 7, 1, kIds, 0, kValues, results), -10);
    EXPECT_EQ(zc2_command(s.client, 0, 1, kIds, 0, kValues, results), -10);
    // With zero points the call returns 0 before the command number is checked.
    EXPECT_EQ(zc2_command(s.client, 7, 0, kIds, 0, kValues, results), 0);
    // A force (command 4) without values, a negative count, null ids, null names or a null client
    // each give -1.
    EXPECT_EQ(zc2_command(s.client, 4, 1, kIds, 0, nullptr, results), -1);
    EXPECT_EQ(zc2_command(s.client, 1, -1, kIds, 0, nullptr, results), -1);
    EXPECT_EQ(zc2_command(s.client, 1, 1, nullptr, 0, nullptr, results), -1);
    EXPECT_EQ(zc2_command_tags(s.client, 1, 1, nullptr, 0, nullptr, results), -1);
    EXPECT_EQ(zc2_command(nullptr, 1, 1, kIds, 0, nullptr, results), -1);
    // None of the refusals writes to results.
    EXPECT_EQ(results[0], 7);
    s.finish();
    EXPECT_TRUE(s.requests.empty());
}

// --- control writes ---

struct CtrlCase {
    // feedback picks zc2_ctrl_feedback over zc2_ctrl_command. double_times sets the server's time
    // format. with_times says whether a times array is passed.
    const char* title;
    bool feedback;
    bool double_times;
    bool with_times;
};

TEST(ControlWrite, RequestAndCodes) {
    const CtrlCase cases[] = {
        {"command, double times", false, true, true},
        {"feedback, int times", true, false, true},
        {"command without times sends 0", false, true, false},
    };
    for (const CtrlCase& c : cases) {
        SCOPED_TRACE(c.title);
        Wire reply;
        // The reply carries two codes, 0 and -10, then the end marker.
        reply.reply(2).i32(0).i32(-10).end();
        ScriptedSession s;
        s.start({.double_times = c.double_times}, {{reply.bytes}});
        const int ids[2] = {0x00200005, 0x00200006};
        const double times[2] = {1700000000.5, 1700000001.0};
        const short statuses[2] = {0x0100, 0};
        const double values[2] = {12.5, 3};
        int results[2] = {7, 7};
        auto call = c.feedback ? zc2_ctrl_feedback : zc2_ctrl_command;
        EXPECT_EQ(call(s.client, 0, 2, ids, c.with_times ? times : nullptr, statuses, values, results), 0);
        s.finish();
        Wire want;
        // The flag word is 0x1000 for feedback and 0x0800 for a command. Each point then carries
        // its id, its time in the server's format (0 when no times are given), its status word,
        // and its value narrowed to float.
        want.head(120, 0x23, 1, c.feedback ? 0x1000 : 0x0800, 2).u8(0);
        for (int i = 0; i < 2; ++i)
            want.i32(ids[i]).time(c.with_times ? times[i] : 0, c.double_times).u16(statuses[i]).f32(static_cast<float>(values[i]));
        want.end();
        ASSERT_EQ(s.requests.size(), 1u);
        EXPECT_EQ(hex(s.requests[0]), hex(want.bytes));
        EXPECT_EQ(results[0], 0);
        EXPECT_EQ(results[1], -10);
    }
}

TEST(ControlWrite, ErrorHeadAndShortReply) {
    {
        Wire reply;
        // An error head makes the call return -10, print the read error to stderr, and set the
        // client's status to -1.
        reply.reply(0, 0xFFFFFFFF).end();
        ScriptedSession s;
        s.start({}, {{reply.bytes}});
        const int ids[1] = {5};
        const short st[1] = {0};
        const double v[1] = {1};
        int results[1] = {7};
        std::string err = captured_stderr([&] {
            EXPECT_EQ(zc2_ctrl_command(s.client, 4, 1, ids, nullptr, st, v, results), -10);
        });
        EXPECT_EQ(err, "write_ctrl: read head error\n");
        EXPECT_EQ(zc2_status(s.client), -1);
    }
    {
        Wire reply;
        // Two codes are announced but only one arrives: the call returns -97, the first code is
        // stored, and the second slot keeps 7.
        reply.reply(2).i32(0);  // the second code and the end marker never come
        ScriptedSession s;
        s.start({}, {{reply.bytes, false, true}});
        const int ids[2] = {5, 6};
        const short st[2] = {0, 0};
        const double v[2] = {1, 2};
        int results[2] = {7, 7};
        std::string err = captured_stderr([&] {
            EXPECT_EQ(zc2_ctrl_feedback(s.client, 4, 2, ids, nullptr, st, v, results), -97);
        });
        EXPECT_EQ(err, "");
        EXPECT_EQ(results[0], 0);
        EXPECT_EQ(results[1], 7);
    }
}

TEST(ControlWrite, ArgumentsRefusedLocally) {
    ScriptedSession s;
    s.start({}, {});
    const int ids[1] = {5};
    const short st[1] = {0};
    const double v[1] = {1};
    int results[1] = {7};
    // A second argument of 5 is refused, where 0 and 4 pass in the tests above. Null statuses and
    // a negative count also give -1, and zero points returns 0, all without sending anything.
    EXPECT_EQ(zc2_ctrl_command(s.client, 5, 1, ids, nullptr, st, v, results), -1);
    EXPECT_EQ(zc2_ctrl_command(s.client, 0, 1, ids, nullptr, nullptr, v, results), -1);
    EXPECT_EQ(zc2_ctrl_command(s.client, 0, -1, ids, nullptr, st, v, results), -1);
    EXPECT_EQ(zc2_ctrl_command(s.client, 0, 0, ids, nullptr, st, v, results), 0);
    s.finish();
    EXPECT_TRUE(s.requests.empty());
}

}  // namespace
