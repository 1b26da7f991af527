// The table protocol's messages as this library writes them, byte for byte.
#include <gtest/gtest.h>

#include "table/zc_service.h"
#include "tables_fixture.h"

namespace {

// A Select on "Point" for the column "*", with integer keys 1001 and 1002, both of which fit in 32
// bits.
MessagePtr select_request() {
    MessagePtr m(zc2_new_request());
    zc2_set_option(m.get(), "Action", "Select");
    zc2_set_option(m.get(), "Reqid", "1");
    ZCBaseObject* t = zc2_new_table("Point");
    zc2_add_column(t, "*", VALUE_NULL, 0, 0, nullptr, nullptr);
    zc2_set_table(m.get(), t);
    const int64_t keys[] = {1001, 1002};
    zc2_set_indices(m.get(), nullptr, 2, keys);
    return m;
}

TEST(WireWrite, SelectRequestIs104BytesInOneBlock) {
    MessagePtr m = select_request();
    const Bytes wire = written_by([&](ZCBuffer& b) {
        ASSERT_EQ(zc2_write_request(&b, m.get()), 0);
        // zc2_flush_content after the request appends the end marker and sends everything as one
        // block.
        ASSERT_EQ(zc2_flush_content(&b), 0);
    });
    // The block header ends in 0x68, which is 104, the payload size. The keys go into an ext32 of
    // type 0x14 as two int32 values (0xd2), and 0xc0 closes the message.
    EXPECT_EQ(to_hex(wire),
              "01 00 00 68 "
              "85 a6 41 63 74 69 6f 6e a6 53 65 6c 65 63 74 a5 52 65 71 69 64 a1 31 a5 54 61 62 6c 65 a5 50 6f 69 "
              "6e 74 a7 43 6f 6c 75 6d 6e 73 91 84 a4 4e 61 6d 65 a1 2a a4 54 79 70 65 00 a6 4c 65 6e 67 74 68 00 "
              "a6 4f 66 66 73 65 74 01 a7 49 6e 64 65 78 65 73 c9 00 00 00 0f 14 dd 00 00 00 02 d2 00 00 03 e9 d2 "
              "00 00 03 ea c0");
}

TEST(WireWrite, RowBatches) {
    const struct {
        const char* tm;
        const char* batch;
    } cases[] = {
        {"ab", "91 c7 13 20 00 00 03 e9 00 00 3f f8 00 00 00 00 00 00 0f c4 02 61 62"},
        {nullptr, "91 c7 11 20 00 00 03 e9 00 00 3f f8 00 00 00 00 00 00 0d c4 00"},
    };
    for (const auto& c : cases) {
        TablePtr t = four_column_table();
        append_sample_row(t.get(), c.tm);
        const Bytes batch = payload_written_by([&](ZCBuffer& b) { ASSERT_EQ(zc2_write_content(&b, t.get()), 0); });
        EXPECT_EQ(to_hex(batch), c.batch);
    }
}

TEST(WireWrite, ColumnMapsCarryMaskAndExpression) {
    MessagePtr m(zc2_new_request());
    ZCBaseObject* t = zc2_new_table("");
    // The 1 comes out as the "Mask" entry of DS's map; EX gets an "Expr" entry instead, so both
    // column maps have five entries.
    zc2_add_column(t, "DS", VALUE_INT16, 0, 1, nullptr, nullptr);
    zc2_add_column(t, "EX", VALUE_STRING, 0, 0, "a", "x+1");
    zc2_set_table(m.get(), t);
    const Bytes header = payload_written_by([&](ZCBuffer& b) { ASSERT_EQ(zc2_write_request(&b, m.get()), 0); });
    // No "Table" option for an unnamed table; "Offset" of the variable
    // column is the fixed part (4) plus the bitmap (1).
    EXPECT_EQ(to_hex(header),
              "81 a7 43 6f 6c 75 6d 6e 73 92 "
              "85 a4 4e 61 6d 65 a2 44 53 a4 54 79 70 65 03 a6 4c 65 6e 67 74 68 02 a6 4f 66 66 73 65 74 00 "
              "a4 4d 61 73 6b 01 "
              "85 a4 4e 61 6d 65 a2 45 58 a4 54 79 70 65 09 a6 4c 65 6e 67 74 68 00 a6 4f 66 66 73 65 74 05 "
              "a4 45 78 70 72 a3 78 2b 31");
}

TEST(WireWrite, TextKeysAndWideIntegerKeys) {
    MessagePtr m(zc2_new_request());
    const char* texts[] = {"A1", "B22"};
    // Text keys use ext type 0x19 holding an array32 of fixstrs, the same bytes WireRead.TextKeys
    // reads.
    zc2_set_indices_string(m.get(), nullptr, 2, texts);
    EXPECT_EQ(to_hex(payload_written_by([&](ZCBuffer& b) { zc2_write_request(&b, m.get()); })),
              "81 a7 49 6e 64 65 78 65 73 c9 00 00 00 0c 19 dd 00 00 00 02 a2 41 31 a3 42 32 32");
    const int64_t wide[] = {-1, 3000000000LL};
    // 3000000000 exceeds the int32 range, so the keys switch to ext type 0x15 with int64 values
    // (0xd3): 5 + 9 + 9 = 23 bytes, the 0x17 length.
    zc2_set_indices(m.get(), nullptr, 2, wide);
    EXPECT_EQ(to_hex(payload_written_by([&](ZCBuffer& b) { zc2_write_request(&b, m.get()); })),
              "81 a7 49 6e 64 65 78 65 73 c9 00 00 00 17 15 dd 00 00 00 02 "
              "d3 ff ff ff ff ff ff ff ff d3 00 00 00 00 b2 d0 5e 00");
}

TEST(WireWrite, FilterMap) {
    MessagePtr m(zc2_new_request());
    // One filter gives a one-entry map whose Filters array holds a four-entry map: column,
    // operator 8, value and relation 1.
    zc2_add_filter(m.get(), "GN", 8, "A%", 1);
    EXPECT_EQ(to_hex(payload_written_by([&](ZCBuffer& b) { zc2_write_request(&b, m.get()); })),
              "81 a7 46 69 6c 74 65 72 73 91 84 a1 4c a2 47 4e a1 4f 08 a1 52 a2 41 25 a2 4f 72 01");
}

TEST(WireWrite, ResponseCarriesErrnoAndReqidOnlyWhenSet) {
    MessagePtr m(zc2_new_request());
    // A fresh request writes only Errno 0; Error and Reqid appear once set, and -5 packs as the
    // negative fixint 0xfb.
    EXPECT_EQ(to_hex(payload_written_by([&](ZCBuffer& b) { zc2_write_response(&b, m.get()); })),
              "81 a5 45 72 72 6e 6f 00");
    m->reqid = 3;
    m->errnum = -5;
    m->error = "bad";
    EXPECT_EQ(to_hex(payload_written_by([&](ZCBuffer& b) { zc2_write_response(&b, m.get()); })),
              "83 a5 45 72 72 6e 6f fb a5 45 72 72 6f 72 a3 62 61 64 a5 52 65 71 69 64 03");
}

TEST(WireWrite, GatewayModesPrefixTheOptionEachTimeItIsWritten) {
    MessagePtr m(zc2_new_request());
    // kWall writes the Option entry with the gateway prefix, and the prefixed text is stored back
    // into the request's option.
    EXPECT_EQ(to_hex(payload_of(written_by(
                  [&](ZCBuffer& b) {
                      zc2_write_request(&b, m.get());
                      zc2_flush(&b);
                  },
                  ZCBuffer::kWall))),
              "81 a6 4f 70 74 69 6f 6e a5 77 61 6c 6c 2c");
    EXPECT_EQ(m->option, "wall,");
    // Writing again in kIso puts "iso," before what is already there, so the prefixes pile up with
    // each write.
    written_by([&](ZCBuffer& b) { zc2_write_request(&b, m.get()); }, ZCBuffer::kIso);
    EXPECT_EQ(m->option, "iso,wall,");
}

TEST(WireWrite, WriteRequestDiscardsUnsentBytesAndFlushAfterFlushContentSendsNothing) {
    MessagePtr m(zc2_new_request());
    const Bytes wire = written_by([&](ZCBuffer& b) {
        // The string packed before zc2_write_request is discarded, leaving a 2-byte block: the
        // empty header map 0x80 and the end marker 0xc0.
        b.pack_string("stale");
        zc2_write_request(&b, m.get());
        zc2_flush_content(&b);
        // This zc2_flush after zc2_flush_content adds no second block.
        zc2_flush(&b);
    });
    EXPECT_EQ(to_hex(wire), "01 00 00 02 80 c0");
}

}  // namespace
