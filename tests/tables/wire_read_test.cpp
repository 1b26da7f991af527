// Reading messages: the library's own bytes back, the tolerant rules, and
// bad input with its codes.
#include <gtest/gtest.h>

#include "table/zc_service.h"
#include "table/zc_table_reader.h"
#include "tables_fixture.h"

namespace {

// A string key or value in MessagePack.
Bytes str(const std::string& s) {
    // Short strings take the MessagePack fixstr form, one byte 0xa0 plus the length ("Reqid" gives
    // 0xa5). From 32 bytes on they take the str8 form: 0xd9, then a one-byte length, which covers
    // the 64- and 70-byte keys below.
    Bytes out;
    if (s.size() < 32) out.push_back(static_cast<uint8_t>(0xa0 | s.size()));
    else out = {0xd9, static_cast<uint8_t>(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

// Outcome of one header read: the return code, and the message if one was made, freed through
// MessageDeleter.
struct Read {
    int rc = 0;
    MessagePtr m;
};

Read read_header(const Bytes& payload, size_t chunk = 60000) {
    ReadBuffer rb(payload, chunk);
    // Starts as a non-null marker, so the null checks after failed reads prove the reader itself
    // stored null in `out`.
    service_t* out = reinterpret_cast<service_t*>(1);
    Read r;
    r.rc = zc2_get_response(&rb.in, &out);
    r.m.reset(out);
    return r;
}

TEST(WireRead, SelectRequestReadsBackWhateverTheBlockSize) {
    MessagePtr sent(zc2_new_request());
    zc2_set_option(sent.get(), "Action", "Select");
    zc2_set_option(sent.get(), "Reqid", "1");
    // Released because zc2_set_table hands the table to the request; `t` is still read at the
    // signature check below, while `sent` keeps it alive.
    ZCBaseObject* t = four_column_table("Point").release();
    zc2_set_table(sent.get(), t);
    const int64_t keys[] = {1001, 1002};
    zc2_set_indices(sent.get(), nullptr, 2, keys);
    zc2_add_filter(sent.get(), "GN", 8, "W3.%", 0);
    zc2_add_filter(sent.get(), "AV", 2, "10", 1);
    const Bytes payload = payload_written_by([&](ZCBuffer& b) { zc2_write_request(&b, sent.get()); });
    // The same payload is split into 60000-, 7- and 1-byte blocks; with 1-byte blocks every
    // multi-byte value crosses a block edge, so the reader must join the pieces.
    for (size_t chunk : {size_t{60000}, size_t{7}, size_t{1}}) {
        Read r = read_header(payload, chunk);
        ASSERT_EQ(r.rc, 0) << chunk;
        service_t* m = r.m.get();
        EXPECT_EQ(m->action, "Select");
        EXPECT_EQ(m->reqid, 1u);
        EXPECT_EQ(m->table_name, "Point");
        ZCBaseObject* got = zc2_get_table(m);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(zc2_column_count(got), 4);
        // Comparing signatures checks the column layout as a whole, beyond the count checked
        // above.
        EXPECT_EQ(zc::ZCTablet::from(got)->cols().signature(), zc::ZCTablet::from(t)->cols().signature());
        EXPECT_STREQ(zc::ZCTablet::from(got)->cols().name(), "Point");
        EXPECT_EQ(m->key_kind, 5);  // integer keys read back as 64-bit
        ASSERT_EQ(m->int_keys.size(), 2u);
        EXPECT_EQ(m->int_keys[1], 1002);
        ASSERT_EQ(zc2_get_filter_count(m), 2);
        // Filters keep their order: index 0 is the GN filter, index 1 the AV filter with operator
        // 2 and relation 1.
        EXPECT_STREQ(zc2_get_filter(m, 0)->value, "W3.%");
        EXPECT_EQ(zc2_get_filter(m, 1)->op, 2);
        EXPECT_EQ(zc2_get_filter(m, 1)->relation, 1);
    }
}

TEST(WireRead, RowBatchesFillTheTableUntilTheEndMarker) {
    TablePtr src = four_column_table();
    append_sample_row(src.get(), "ab");
    append_sample_row(src.get(), nullptr);
    // Overwrites TM of the second row, the current one after its append, with 300 bytes, so one
    // cell is far longer than a 5-byte block.
    zc2_bind_binary(src.get(), 1, std::string(300, 'z').data(), 300);
    // Stream: two batches of the same two rows, an empty batch from pack_array(0), then the end
    // marker added by zc2_flush_content.
    const Bytes payload = payload_written_by([&](ZCBuffer& b) {
        zc2_write_content(&b, src.get());
        zc2_write_content(&b, src.get());
        b.pack_array(0);
        zc2_flush_content(&b);
    });
    // Blocks of 5 bytes split every row, and the 300-byte cell, across many blocks.
    ReadBuffer rb(payload, 5);
    TablePtr dst = four_column_table();
    int end = -1;
    ASSERT_EQ(zc2_next_content(&rb.in, dst.get(), 0, &end), 0);
    EXPECT_EQ(end, 0);
    // Mode 0 appends, so the second batch brings the table to four rows.
    ASSERT_EQ(zc2_next_content(&rb.in, dst.get(), 0, &end), 0);
    EXPECT_EQ(zc2_row_count(dst.get()), 4);
    ASSERT_EQ(zc2_next_content(&rb.in, dst.get(), 1, &end), 0);  // empty batch, cleared first
    EXPECT_EQ(end, 0);
    EXPECT_EQ(zc2_row_count(dst.get()), 0);
    ASSERT_EQ(zc2_next_content(&rb.in, dst.get(), 0, &end), 0);
    // Only the end marker sets `end`; the empty batch before it still reported 0.
    EXPECT_EQ(end, 1);

    // A fresh read of the first batch, in one large block, into the now empty table checks cell
    // values.
    ReadBuffer again(payload);
    ASSERT_EQ(zc2_next_content(&again.in, dst.get(), 0, &end), 0);
    zc2_set_rowid(dst.get(), 0);
    EXPECT_STREQ(zc2_column_string(dst.get(), 1), "ab");
    EXPECT_EQ(zc2_column_int(dst.get(), 0), 1001);
    // 19 is the ext8 length the writer gives this row (0x13 in WireWrite.RowBatches).
    EXPECT_EQ(dst->current->encoded_size, 19u);
    zc2_set_rowid(dst.get(), 1);
    EXPECT_EQ(zc2_column_bytes(dst.get(), 1), 300);
    // The 300-byte row keeps the encoded size of the source row it came from.
    EXPECT_EQ(dst->current->encoded_size, src->current->encoded_size);
}

TEST(WireRead, NullTableReadsOnlyTheEndMarker) {
    int end = 0;
    // 0xc0 (nil) is the end marker and needs no table; 0x90, an empty array, is a batch, and
    // reading one without a table fails with -1.
    ReadBuffer nil(hex("c0"));
    EXPECT_EQ(zc2_next_content(&nil.in, nullptr, 0, &end), 0);
    EXPECT_EQ(end, 1);
    ReadBuffer other(hex("90"));
    EXPECT_EQ(zc2_next_content(&other.in, nullptr, 0, &end), -1);
}

TEST(WireRead, TolerantRules) {
    // "Reqid" as integer 7 and as text "7"; an array option skipped; a
    // column map without "Name" adds no column; "Columns" of 90 leaves no table.
    const Bytes payload = concat({hex("86"), str("Reqid"), hex("07"), str("Skip"), hex("92 01 02"), str("Serv"),
                                  str("x"), str("Columns"), hex("92 81"), str("Type"), hex("04 81"), str("Name"),
                                  str("ID"), str("Colu"), hex("90"), str("Errno"), hex("cd 01 00")});
    Read r = read_header(payload);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.m->reqid, 7u);
    EXPECT_EQ(r.m->serv, "x");
    // Errno arrived as 0xcd, the MessagePack uint16, whose bytes 01 00 give 256.
    EXPECT_EQ(r.m->errnum, 256);
    // Only the map with a name made a column; the later empty list left it.
    ASSERT_NE(zc2_get_table(r.m.get()), nullptr);
    EXPECT_EQ(zc2_column_count(zc2_get_table(r.m.get())), 1);
    EXPECT_STREQ(zc2_column_name(zc2_get_table(r.m.get()), 0), "ID");
    Read none = read_header(concat({hex("81"), str("Columns"), hex("90")}));
    ASSERT_EQ(none.rc, 0);
    EXPECT_EQ(zc2_get_table(none.m.get()), nullptr);
    // Reqid sent as the text "7" parses to the same number as the integer form.
    Read s = read_header(concat({hex("81"), str("Reqid"), str("7")}));
    ASSERT_EQ(s.rc, 0);
    EXPECT_EQ(s.m->reqid, 7u);
}

TEST(WireRead, ExteMapsBecomeOptionsOtherMapsAreDropped) {
    const Bytes payload = concat({hex("83"), str("Extension"), hex("82"), str("mode"), str("raw"), str("Errno"),
                                  hex("05"), str("Other"), hex("81"), str("hidden"), hex("01"), str("Table"),
                                  str("Realtime")});
    // The Extension map's entries are lifted into options, and its Errno sets errnum; the Other
    // map is dropped, both its own key and its inner "hidden".
    Read r = read_header(payload);
    ASSERT_EQ(r.rc, 0);
    // 16 bytes are enough for the option text "raw" and its terminator.
    char buf[16];
    EXPECT_STREQ(zc2_get_option(r.m.get(), "mode", buf, sizeof buf), "raw");
    EXPECT_EQ(r.m->errnum, 5);
    EXPECT_EQ(zc2_get_option_value(r.m.get(), "hidden"), nullptr);
    EXPECT_EQ(zc2_get_option_value(r.m.get(), "Other"), nullptr);
}

TEST(WireRead, ReceivedExpressionIsNotSentAgain) {
    const Bytes payload = concat({hex("82"), str("Table"), str("T"), str("Columns"), hex("91 83"), str("Name"),
                                  str("EX"), str("Type"), hex("09"), str("Expr"), str("a+b")});
    Read r = read_header(payload);
    ASSERT_EQ(r.rc, 0);
    const zc::ZCColumnDef* d = zc::ZCTablet::from(zc2_get_table(r.m.get()))->cols().def(0);
    // The expression text lands in text_a while has_expression stays false, which the test name
    // ties to not sending it again.
    EXPECT_EQ(d->text_a, "a+b");
    EXPECT_FALSE(d->has_expression);
}

TEST(WireRead, TextKeys) {
    const Bytes payload = concat({hex("81"), str("Indexes"), hex("c9 00 00 00 0c 19 dd 00 00 00 02"), str("A1"),
                                  str("B22")});
    // The ext32 body of 12 bytes is the array32 header (5) plus the fixstrs "A1" (3) and "B22"
    // (4); 0x19 is the text-key type the writer also uses.
    Read r = read_header(payload);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.m->key_kind, 9);
    // 7 equals 2 + 1 plus 3 + 1: both texts, counting one extra byte each.
    EXPECT_EQ(r.m->text_key_size, 7u);
    char** texts = nullptr;
    ASSERT_EQ(zc2_get_indices(r.m.get(), nullptr, &texts), 2);
    EXPECT_STREQ(texts[1], "B22");
}

// One malformed header: a label for failure output, its bytes, and the code zc2_get_response must
// return.
struct BadHeader {
    const char* name;
    Bytes payload;
    int rc;
};

TEST(WireRead, BadHeadersFailWithTheirCodes) {
    // A 64-byte key is refused while the 63-byte key checked after the loop still reads, which
    // pins the key bound between the two.
    const std::string k64(64, 'k'), k63(63, 'k'), n32(32, 'n');
    Bytes deep;
    // Builds 70 one-entry maps, each nested as the value of the one before with the integer 1 as
    // key, and ends with the value 1.
    for (int i = 0; i < 70; ++i) deep.push_back(0x81), deep.push_back(0x01);
    deep.push_back(0x01);
    // Over-long names return 1, while malformed or unknown content returns -1; 0x16 is kind 22,
    // 0x0c is column type 12, and 0xdf starts a map32 whose count arrives with no entries after
    // it.
    const BadHeader cases[] = {
        {"key of 64 bytes", concat({hex("81"), str(k64), hex("01")}), 1},
        {"key of 70 bytes", concat({hex("81"), str(std::string(70, 'k')), hex("01")}), 1},
        {"column name of 32 bytes", concat({hex("81"), str("Columns"), hex("91 81"), str("Name"), str(n32)}), 1},
        {"unknown index kind 22", concat({hex("81"), str("Indexes"), hex("c9 00 00 00 05 16 dd 00 00 00 00")}), -1},
        {"header not a map", hex("91 01"), -1},
        {"a key that is no string", hex("81 01 01"), -1},
        {"column type 12", concat({hex("81"), str("Columns"), hex("91 82"), str("Name"), str("X"), str("Type"),
                                   hex("0c")}),
         -1},
        {"nested map deeper than the cap", concat({hex("81"), str("Deep"), deep}), -1},
        {"header cut short", concat({hex("82"), str("Action"), str("Select")}), -1},
        {"options over their cap", hex("df 00 10 00 01"), -1},
    };
    for (const auto& c : cases) {
        Read r = read_header(c.payload);
        EXPECT_EQ(r.rc, c.rc) << c.name;
        // Each failure leaves no message, so the marker set in read_header must have been
        // overwritten with null.
        EXPECT_EQ(r.m, nullptr) << c.name;
    }
    Read fits = read_header(concat({hex("81"), str(k63), hex("01")}));
    EXPECT_EQ(fits.rc, 0);
}

TEST(WireRead, BadBatchesKeepTheRowsBefore) {
    TablePtr src = four_column_table();
    append_sample_row(src.get(), "ab");
    const Bytes good_batch = payload_written_by([&](ZCBuffer& b) { zc2_write_content(&b, src.get()); });
    // Dropping the first byte, the 0x91 array header of the one-row batch, leaves a bare row to
    // assemble bad batches from.
    const Bytes one_row(good_batch.begin() + 1, good_batch.end());
    const struct {
        const char* name;
        Bytes payload;
        // Rows expected to stay in the table after the failure.
        int64_t rows_kept;
    } cases[] = {
        // The second row's cell announces 200 bytes; the message has 2.
        {"cell length past the message", concat({hex("92"), one_row, drop_tail(one_row, 4), hex("c4 c8 61 62")}), 1},
        {"2^32-1 rows announced", concat({hex("dd ff ff ff ff"), one_row}), 0},
        {"row batch not an array", hex("81 01 01"), 0},
        {"row cut inside its fixed part", concat({hex("91"), Bytes(one_row.begin(), one_row.begin() + 8)}), 0},
    };
    for (const auto& c : cases) {
        ReadBuffer rb(c.payload);
        TablePtr dst = four_column_table();
        int end = -1;
        // Each bad batch fails with `end` still 0 and keeps the rows decoded before the bad one:
        // one for the cut cell, none in the other cases.
        EXPECT_NE(zc2_next_content(&rb.in, dst.get(), 0, &end), 0) << c.name;
        EXPECT_EQ(end, 0) << c.name;
        EXPECT_EQ(zc2_row_count(dst.get()), c.rows_kept) << c.name;
    }
}

TEST(WireRead, GatewayResponseIsOneRawByte) {
    MemoryStream stream(hex("05 01 00 00 01 c0"));
    ZCBuffer in(&stream, 0);
    // In iso mode the reader takes one raw byte as the whole response; pos 1 shows the other five
    // bytes stay unread.
    in.set_protocol_mode(ZCBuffer::kIso);
    service_t* m = nullptr;
    ASSERT_EQ(zc2_get_response(&in, &m), 0);
    MessagePtr owned(m);
    EXPECT_EQ(zc2_has_wall(m), 1);
    EXPECT_EQ(zc2_get_table(m), nullptr);
    EXPECT_EQ(stream.pos, 1u);
}

TEST(WireRead, RowsToEndReadEveryBatchAndRefuseAnEndlessStream) {
    TablePtr src = four_column_table();
    append_sample_row(src.get(), "ab");
    const Bytes two_batches = payload_written_by([&](ZCBuffer& b) {
        zc2_write_content(&b, src.get());
        b.pack_array(0);
        zc2_write_content(&b, src.get());
        zc2_flush_content(&b);
    });
    // Blocks of 3 bytes; read_rows_to_end crosses the empty batch between the two one-row batches
    // and stops at the end marker.
    ReadBuffer rb(two_batches, 3);
    TablePtr dst = four_column_table();
    EXPECT_EQ(zc::read_rows_to_end(rb.in, *zc::ZCTablet::from(dst.get())), 0);
    EXPECT_EQ(zc2_row_count(dst.get()), 2);

    // Empty batches up to the cap are read; one more and the reader gives up.
    for (const int batches : {zc::kMaxBatches - 1, zc::kMaxBatches}) {
        // kMaxBatches - 1 or kMaxBatches empty arrays, then the end marker; only the first count
        // is accepted, so empty batches count toward the cap.
        Bytes stream(static_cast<size_t>(batches), 0x90);
        stream.push_back(0xc0);
        ReadBuffer in(stream);
        TablePtr t = four_column_table();
        EXPECT_EQ(zc::read_rows_to_end(in.in, *zc::ZCTablet::from(t.get())), batches < zc::kMaxBatches ? 0 : -1)
            << batches;
    }
}

}  // namespace
