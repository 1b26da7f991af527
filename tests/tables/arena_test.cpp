// The arenas behind tables: block sizes, reuse after clearing, dedicated
// blocks, and the scratch arena's three-block window.
#include <gtest/gtest.h>

#include <cstring>

#include "table/zc_tablet.h"
#include "tables_fixture.h"

namespace {

using zc::buffer_allocator;

TEST(Arena, BlockSizeIsClamped) {
    const struct {
        int configured;
        size_t block;
    } cases[] = {{0, 16384}, {-5, 16384}, {100, 1024}, {5000, 5000}, {20000, 16384}};
    for (const auto& c : cases) EXPECT_EQ(buffer_allocator(c.configured).block_size(), c.block) << c.configured;
}

TEST(Arena, BumpsWithinABlockAndGivesLargeRequestsTheirOwn) {
    buffer_allocator a(0);
    auto* p1 = static_cast<uint8_t*>(a.alloc(10));
    auto* p2 = static_cast<uint8_t*>(a.alloc(10));
    EXPECT_EQ(p2, p1 + 16);  // rounded to 8
    EXPECT_EQ(a.bytes_total(), 16384u);
    // Larger than a block: a dedicated block, the current one stays.
    void* big = a.alloc(40000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(a.blocks_in_use(), 2u);
    EXPECT_EQ(a.bytes_total(), 16384u + 40000u);
    EXPECT_EQ(static_cast<uint8_t*>(a.alloc(8)), p2 + 16);
    // More than 256 bytes left but not enough: dedicated, current stays.
    a.alloc(16384 - 40);  // exactly what is left: not "smaller than" it
    EXPECT_EQ(a.blocks_in_use(), 3u);
    EXPECT_EQ(a.bytes_held(), a.bytes_total());
    a.reset_all();
    EXPECT_EQ(a.blocks_in_use(), 0u);
    EXPECT_EQ(a.bytes_held(), 0u);
    EXPECT_EQ(a.blocks_free(), 3u);
    a.release_all();
    EXPECT_EQ(a.bytes_total(), 0u);
}

TEST(Arena, ClearedTableReusesItsBlocks) {
    TablePtr t = four_column_table();
    const std::string text(100, 'x');
    auto fill = [&] {
        for (int i = 0; i < 2000; ++i) {
            append_sample_row(t.get());
            zc2_bind_string(t.get(), 1, text.c_str());
        }
    };
    fill();
    auto* arena = zc::ZCTablet::from(t.get())->arena();
    ASSERT_NE(arena, nullptr);
    const size_t total = arena->bytes_total();
    EXPECT_GT(total, 2000u * 100u);
    zc2_clear_table(t.get());
    EXPECT_EQ(zc2_row_count(t.get()), 0);
    EXPECT_EQ(zc2_column_count(t.get()), 4);
    fill();
    EXPECT_EQ(arena->bytes_total(), total);
}

TEST(Arena, ScratchResultStaysValidForTwoFurtherBlocksThenRecycles) {
    TablePtr t(zc2_new_table("T"));
    zc2_add_column(t.get(), "S", VALUE_STRING, 0, 0, nullptr, nullptr);
    zc2_append_row(t.get());
    const std::string first(1000, 'a');
    zc2_bind_string(t.get(), 0, first.c_str());
    const char* kept = zc2_column_string(t.get(), 0);
    buffer_allocator* scratch = zc::ZCTablet::from(t.get())->arena()->scratch();
    ASSERT_NE(scratch, nullptr);
    const size_t block = scratch->block_size();
    EXPECT_EQ(block, 4096u);
    zc2_bind_string(t.get(), 0, std::string(1000, 'b').c_str());
    // Fill the rest of the first block and two further ones.
    while (scratch->bytes_total() < 3 * block) zc2_column_string(t.get(), 0);
    EXPECT_EQ(scratch->blocks_in_use(), 3u);
    EXPECT_EQ(std::string(kept), first);  // still intact
    // Starting a fourth block recycles the first one and reuses it at once.
    for (int i = 0; i < 100; ++i) zc2_column_string(t.get(), 0);
    EXPECT_EQ(scratch->blocks_in_use(), 3u);
    EXPECT_EQ(scratch->bytes_total(), 3 * block);  // bounded: never grows
    EXPECT_NE(std::string(kept), first);             // overwritten by later results
}

}  // namespace
