// zc2_raw_to_span on results made in memory: interpolation on the grid,
// exact grid hits, the hold rule (bad quality, timeout, point types without
// interpolation), the bound on the number of points, and the argument
// checks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "commands/zc_result.h"
#include "support/wire.h"

namespace {


// One raw record going in or one span point coming out; sharing the shape lets expect_points
// compare both field by field.
struct Rec {
    double time;
    uint16_t status;
    double value;
};

// A raw result of R8 or AX records (type byte 0x24 / 0x20; 0x23 for I4),
// received newest first in one chunk so that fetching yields them oldest
// first.
std::unique_ptr<ZCResult> raw_result(uint8_t type, double begin, double end, double interval,
                                     std::vector<Rec> recs) {
    // The result is built as a raw one (mode 0, kind values) because zc2_raw_to_span refuses mode
    // 1, as ArgumentChecks shows.
    auto r = zc_make_result();
    r->mode = 0;
    r->begin = begin, r->end = end, r->interval = interval;
    r->kind = ZC_RESULT_VALUES;
    r->value_type = static_cast<int8_t>(type);
    r->time_format = 1;
    // Only R8 (0x24) carries an eight-byte value; AX and I4 take four, so an R8 record is 8 + 2 +
    // 8 = 18 bytes and the others 14.
    const int width = type == 0x24 ? 8 : 4;
    r->record_size = 8 + 2 + width;
    Wire w;
    // Walking the records in reverse writes the newest first, which matches the Backward order
    // given to add_chunk below.
    for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
        w.f64(it->time).u16(it->status);
        if (type == 0x24) w.f64(it->value);
        else if (type == 0x20) w.f32(static_cast<float>(it->value));
        else w.i32(static_cast<int32_t>(it->value));
    }
    std::unique_ptr<uint8_t[]> data(new uint8_t[w.bytes.size()]);
    std::copy(w.bytes.begin(), w.bytes.end(), data.get());
    // The chunk is added with the record count and the byte length of the buffer, and must be
    // accepted with 0.
    EXPECT_EQ(r->add_chunk(std::move(data), static_cast<int32_t>(recs.size()),
                           static_cast<int32_t>(w.bytes.size()), ZCFetchOrder::Backward),
              0);
    // Points the cursor at the single chunk so the conversion reads it from the start.
    r->cursor = r->head.get();
    return r;
}

struct Span {
    int rc = 0;
    std::vector<Rec> points;
};

Span span_of(ZCResult* r) {
    Span out;
    // n starts at -1; a call that never writes it leaves the loop below empty.
    int n = -1;
    double* t = nullptr;
    double* v = nullptr;
    short* s = nullptr;
    out.rc = zc2_raw_to_span(r, &n, &t, &s, &v);
    // The status comes back as short; the cast keeps 0x8000 from turning negative, so it matches
    // the uint16_t expectation.
    for (int i = 0; i < n; ++i) out.points.push_back({t[i], static_cast<uint16_t>(s[i]), v[i]});
    return out;
}

void expect_points(const Span& got, const std::vector<Rec>& want) {
    ASSERT_EQ(got.rc, 0);
    ASSERT_EQ(got.points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Times are compared exactly because grid points land on whole intervals. Values allow
        // rounding because AX records pass through float.
        EXPECT_EQ(got.points[i].time, want[i].time) << i;
        EXPECT_EQ(got.points[i].status, want[i].status) << i;
        EXPECT_DOUBLE_EQ(got.points[i].value, want[i].value) << i;
    }
}

TEST(RawToSpan, InterpolatesAnalogPointsAndTakesExactHits) {
    for (uint8_t type : {uint8_t{0x24}, uint8_t{0x20}}) {
        // Between (10, 100) and (25, 250) the point at 15 is 100 + 150 * 5 / 15 = 150, and it
        // takes status 2 from the earlier record. 0, 10 and 25 are exact hits that keep their own
        // status. No point comes out at 30, past the last record.
        auto r = raw_result(type, 0, 30, 5, {{0, 1, 0}, {10, 2, 100}, {25, 3, 250}});
        expect_points(span_of(r.get()), {{0, 1, 0}, {5, 1, 50}, {10, 2, 100}, {15, 2, 150},
                                         {20, 2, 200}, {25, 3, 250}});
    }
}

TEST(RawToSpan, HoldsThePreviousValueOnBadQualityTimeoutOrIntegerPoints) {
    auto bad = raw_result(0x24, 0, 30, 5, {{0, 0, 0}, {10, 0x200, 100}, {25, 0, 250}});
    // The hold applies on both sides of the status-0x200 record. At 5 the earlier value 0 is kept
    // although only the next record has that status. At 15 and 20 that record's own value 100 is
    // kept.
    expect_points(span_of(bad.get()), {{0, 0, 0}, {5, 0, 0}, {10, 0x200, 100}, {15, 0x200, 100},
                                       {20, 0x200, 100}, {25, 0, 250}});
    auto timeout = raw_result(0x24, 0, 20, 5, {{0, 0, 4}, {20, 0x8000, 0}});
    // Interpolation would give 3 at 5; because the next record has status 0x8000, every point
    // before it keeps 4 with status 0.
    expect_points(span_of(timeout.get()), {{0, 0, 4}, {5, 0, 4}, {10, 0, 4}, {15, 0, 4},
                                           {20, 0x8000, 0}});
    auto integer = raw_result(0x23, 0, 10, 5, {{0, 0, 1}, {10, 0, 3}});
    // For I4 (0x23) the point at 5 keeps 1 rather than the midpoint 2.
    expect_points(span_of(integer.get()), {{0, 0, 1}, {5, 0, 1}, {10, 0, 3}});
}

TEST(RawToSpan, FirstRecordOffTheGridStartsThePointsThenTheGridFollows) {
    auto r = raw_result(0x24, 0, 40, 10, {{3, 0, 3}, {23, 0, 23}});
    // The first point is the record at 3 itself. 10 is 3 + 20 * 7 / 20 = 10 from the two records.
    // No point is made at 0, before the first record, or at 30 and 40, after the last.
    expect_points(span_of(r.get()), {{3, 0, 3}, {10, 0, 10}, {20, 0, 20}});
}

// (end - begin) / interval + 1 = 3 points at most, although the records
// lie outside the range and would make many more.
TEST(RawToSpan, NeverStoresMorePointsThanTheRangeHolds) {
    auto r = raw_result(0x24, 10, 20, 5, {{0, 0, 0}, {40, 0, 40}});
    expect_points(span_of(r.get()), {{0, 0, 0}, {5, 0, 5}, {10, 0, 10}});
    // With begin after end the bound (10 - 20) / 5 + 1 is -1, yet the first record still comes out
    // as one point.
    auto reversed = raw_result(0x24, 20, 10, 5, {{0, 0, 0}, {40, 0, 40}});
    expect_points(span_of(reversed.get()), {{0, 0, 0}});
}

TEST(RawToSpan, ArgumentChecks) {
    int n = -1;
    double* t = nullptr;
    double* v = nullptr;
    short* s = nullptr;
    EXPECT_EQ(zc2_raw_to_span(nullptr, &n, &t, &s, &v), -10);
    auto span_mode = raw_result(0x24, 0, 10, 5, {{0, 0, 0}});
    span_mode->mode = 1;
    EXPECT_EQ(zc2_raw_to_span(span_mode.get(), &n, &t, &s, &v), -10);
    // An interval of 0.0009 is refused with -10, although the other inputs match cases that pass.
    auto fine = raw_result(0x24, 0, 10, 0.0009, {{0, 0, 0}});
    EXPECT_EQ(zc2_raw_to_span(fine.get(), &n, &t, &s, &v), -10);
    auto empty = zc_make_result();
    // n is set back to -1, so the check below proves the call wrote 0 and did not just leave an
    // earlier value.
    n = -1;
    empty->interval = 1;
    EXPECT_EQ(zc2_raw_to_span(empty.get(), &n, &t, &s, &v), 0);
    EXPECT_EQ(n, 0);
}

}  // namespace
