// Result sets: chunks received from a reply, the two fetch orders, the
// bounds on counts from the wire, and the small exports beside them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "commands/zc_result.h"
#include "support/scripted_peer.h"
#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"
#include "zcapi4.h"

namespace {

// A buffer reading `payload` as one message.
struct MessageReader {
    explicit MessageReader(const Bytes& payload)
        : wire(block(payload)), stream(wire.data(), wire.size()), buffer(&stream, 0) {}
    Bytes wire;
    ZCByteStream stream;
    ZCBuffer buffer;
};

// Records of 2 bytes: each record's first byte names it.
Bytes records(std::initializer_list<uint8_t> names) {
    Bytes out;
    for (uint8_t n : names) {
        out.push_back(n);
        out.push_back(0xEE);
    }
    return out;
}

std::vector<uint8_t> drain(ZCResult& r, bool backward) {
    std::vector<uint8_t> names;
    while (const uint8_t* rec = backward ? r.fetch_backward() : r.fetch_forward())
        names.push_back(rec[0]);
    return names;
}

TEST(RtResult, ChunksFetchInReverseOfArrival) {
    auto r = zc_make_result();
    ASSERT_TRUE(r);
    r->record_size = 2;
    MessageReader in(concat({records({'A', 'B'}), records({'C', 'D'})}));
    ASSERT_EQ(r->read_chunk(in.buffer, 2, ZCFetchOrder::Backward), 0);
    ASSERT_EQ(r->read_chunk(in.buffer, 2, ZCFetchOrder::Backward), 0);
    EXPECT_EQ(r->total, 4);
    EXPECT_EQ(r->tail->data[0], 'A');      // the first chunk received
    EXPECT_EQ(r->head->data[0], 'C');      // the last one
    EXPECT_EQ(r->head->next.get(), r->tail);
    r->cursor = r->head.get();
    EXPECT_EQ(drain(*r, true), (std::vector<uint8_t>{'D', 'C', 'B', 'A'}));
    // Exhausted: nothing again and again.
    EXPECT_EQ(r->fetch_backward(), nullptr);
    EXPECT_EQ(r->fetch_backward(), nullptr);
}

TEST(RtResult, ForwardOrderAndEmptyChunks) {
    auto r = zc_make_result();
    r->record_size = 2;
    MessageReader in(records({'A', 'B', 'C'}));
    ASSERT_EQ(r->read_chunk(in.buffer, 0, ZCFetchOrder::Forward), 0);  // empty chunk
    ASSERT_EQ(r->read_chunk(in.buffer, 3, ZCFetchOrder::Forward), 0);
    ASSERT_EQ(r->read_chunk(in.buffer, 0, ZCFetchOrder::Forward), 0);
    EXPECT_EQ(r->total, 3);
    r->cursor = r->head.get();  // an empty chunk on top is stepped over
    EXPECT_EQ(drain(*r, false), (std::vector<uint8_t>{'A', 'B', 'C'}));
}

TEST(RtResult, NoCursorFetchesNothing) {
    auto r = zc_make_result();
    r->record_size = 2;
    MessageReader in(records({'A'}));
    ASSERT_EQ(r->read_chunk(in.buffer, 1, ZCFetchOrder::Backward), 0);
    EXPECT_EQ(r->fetch_backward(), nullptr);
    EXPECT_EQ(r->fetch_forward(), nullptr);
}

// A count from the wire that the message does not carry fails with -97
// after reading what is there; it never reserves its full size up front.
TEST(RtResult, CountsBeyondTheBytesOrTheRangeAreRefused) {
    struct Case {
        const char* name;
        int32_t record_size;
        uint32_t count;
        int rc;
    };
    const Case cases[] = {
        {"more records than bytes", 2, 4, -97},
        {"a gigabyte the message does not carry", 2, 0x20000000, -97},
        {"a count near 2^31 records", 2, 0x7FFFFFFF, -97},
        {"count above int32", 2, 0x80000000u, -97},
        {"count x size above int32", 0x10000, 0x10000, -97},
        {"no record size", 0, 1, -97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = zc_make_result();
        r->record_size = c.record_size;
        MessageReader in(records({'A', 'B', 'C'}));
        EXPECT_EQ(r->read_chunk(in.buffer, c.count, ZCFetchOrder::Backward), c.rc);
        EXPECT_EQ(r->total, 0);
        EXPECT_EQ(r->head, nullptr);
    }
}

TEST(RtResult, TotalCannotOverflow) {
    auto r = zc_make_result();
    r->record_size = 1;
    r->total = 0x7FFFFFFF;
    std::unique_ptr<uint8_t[]> data(new uint8_t[1]);
    EXPECT_EQ(r->add_chunk(std::move(data), 1, 1, ZCFetchOrder::Backward), -97);
    EXPECT_EQ(r->total, 0x7FFFFFFF);
}

// A large chunk read in steps ends as one block of exactly its size with
// every byte where it belongs.
TEST(RtResult, LargeChunkArrivesWhole) {
    const uint32_t count = 100000;
    Bytes payload(count * 3);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
    // Several blocks, the way a long reply arrives.
    Bytes wire;
    for (size_t at = 0; at < payload.size(); at += 60000) {
        size_t n = std::min<size_t>(60000, payload.size() - at);
        Bytes part(payload.begin() + at, payload.begin() + at + n);
        wire = concat({wire, block(part, at + n == payload.size() ? 1 : 0)});
    }
    ZCByteStream stream(wire.data(), wire.size());
    ZCBuffer buffer(&stream, 0);
    auto r = zc_make_result();
    r->record_size = 3;
    ASSERT_EQ(r->read_chunk(buffer, count, ZCFetchOrder::Forward), 0);
    ASSERT_EQ(r->head->data_length, static_cast<int32_t>(payload.size()));
    EXPECT_EQ(std::memcmp(r->head->data.get(), payload.data(), payload.size()), 0);
}

// Thousands of chunks free without deep recursion.
TEST(RtResult, LongChainFrees) {
    auto r = zc_make_result();
    r->record_size = 1;
    for (int i = 0; i < 200000; ++i) {
        std::unique_ptr<uint8_t[]> data(new uint8_t[1]{static_cast<uint8_t>(i)});
        ASSERT_EQ(r->add_chunk(std::move(data), 1, 1, ZCFetchOrder::Backward), 0);
    }
    EXPECT_EQ(zc2_num_rows(r.get()), 200000);
    zc2_free_result(r.release());
}

TEST(RtResultExports, NullAndAliases) {
    EXPECT_EQ(zc2_num_rows(nullptr), 0);
    EXPECT_EQ(zc2_alarm_num_rows(nullptr), 0);
    zc2_free_result(nullptr);
    zc2_alarm_free_result(nullptr);
    auto r = zc_make_result();
    r->total = 7;
    EXPECT_EQ(zc2_alarm_num_rows(r.get()), 7);
    r->span.reset(new uint8_t[16]);  // freed with the result
    zc2_alarm_free_result(r.release());
}

TEST(RtResultExports, PointerToArray) {
    const double src[3] = {1.5, -2.25, 3};
    double dst[3] = {9, 9, 9};
    EXPECT_EQ(zc2_pointer_to_array(src, dst, -1), -1);
    EXPECT_EQ(zc2_pointer_to_array(src, dst, 0), 0);
    EXPECT_EQ(dst[0], 9);
    EXPECT_EQ(zc2_pointer_to_array(nullptr, nullptr, 0), 0);
    EXPECT_EQ(zc2_pointer_to_array(nullptr, dst, 1), -1);
    EXPECT_EQ(zc2_pointer_to_array(src, dst, 2), 0);
    EXPECT_EQ(dst[0], 1.5);
    EXPECT_EQ(dst[1], -2.25);
    EXPECT_EQ(dst[2], 9);
}

TEST(RtResultExports, ThingsThatDoNothing) {
    EXPECT_EQ(zc2_select(), -11);
    EXPECT_EQ(zc2_exec(), 0);
    EXPECT_EQ(zc2_exec(nullptr, 1, "x"), 0);
    EXPECT_EQ(zc2_buffer_open(1, 2, 3), 0);
    EXPECT_EQ(zc2_buffer_next(nullptr), 0);
    EXPECT_EQ(zc2_buffer_get_status(), 0);
    EXPECT_EQ(zc2_buffer_get_from_result(nullptr, 0, 0.5), 0);
    zc2_buffer_close(nullptr);
    zc2_buffer_free_result();
    zc2_buffer_set_int(nullptr, "x", 1);
    zc2_buffer_set_point(nullptr, 5);
    zc2_buffer_set_string(nullptr, "x", "y");
}

}  // namespace
