// ZCCursor: the sticky error, message bounds, counts, finish() and the one
// mapping to result codes.
#include <gtest/gtest.h>
#include <lz4.h>

#include "memory_stream.h"
#include "transport/zc_cursor.h"

namespace {

const Bytes kMagic = hex("10203040");

// --- the sticky first failure ---

TEST(CursorError, FirstFailureSticksAndLaterReadsYieldZero) {
    // Five payload bytes: u32 reads 7, and the one byte left is too short for a second u32.
    SourceFixture f(block(1, 0, hex("00 00 00 07 ab")));
    ZCCursor in(f.buf);
    EXPECT_EQ(in.u32(), 7u);
    EXPECT_EQ(in.u32(), 0u);  // one byte left: short
    EXPECT_EQ(in.error(), ZCReadError::kShortData);
    in.fail(ZCReadError::kBadData);  // a later cause does not replace the first
    EXPECT_EQ(in.u8(), 0u);
    EXPECT_EQ(in.string(), "");
    EXPECT_EQ(in.mp_int(), 0);
    EXPECT_EQ(in.error(), ZCReadError::kShortData);
    // finish fails whenever an error is already set, even with bytes still unread.
    EXPECT_FALSE(in.finish(true));
}

// The payload is cut 2|5|10. The big-endian u32 spans blocks one and two, the double 1.0 spans two
// and three, and the string's 4-byte length 3 is followed by "abc". Nothing remains for
// finish(false).
TEST(CursorError, ValuesStraddlingBlocksOfOneMessageReadWhole) {
    // A 32-bit word, a double and a string, each cut across a block edge.
    Bytes payload = hex("11 22 33 44 3f f0 00 00 00 00 00 00 00 03 61 62 63");
    SourceFixture f(concat({block(0, 0, Bytes(payload.begin(), payload.begin() + 2)),
                            block(0, 0, Bytes(payload.begin() + 2, payload.begin() + 7)),
                            block(1, 0, Bytes(payload.begin() + 7, payload.end()))}));
    ZCCursor in(f.buf);
    EXPECT_EQ(in.u32(), 0x11223344u);
    EXPECT_EQ(in.f64(), 1.0);
    EXPECT_EQ(in.string(), "abc");
    EXPECT_TRUE(in.finish(false));
}

// Each block failure gets its own name and keeps the block reader's code.
TEST(CursorError, BlockFailuresAreNamed) {
    struct Case {
        const char* what;
        Bytes wire;
        ZCReadError error;
    };
    // A block flagged as compression 2 whose payload is not valid LZ4.
    const Bytes lz4_garbage = block(1, 2, hex("ff ff ff ff ff ff"));
    const Case cases[] = {
        {"compression byte 3", block(1, 3, hex("00 00 00 01")), ZCReadError::kBadBlock},
        {"corrupt LZ4 block", lz4_garbage, ZCReadError::kBadBlock},
        {"truncated LZ4 frame", block(1, 1, hex("04 22 4d 18 64")), ZCReadError::kBadBlock},
        {"stream ends inside a header", hex("01 00"), ZCReadError::kIo},
        {"stream ends inside a payload", hex("01 00 00 08 01 02"), ZCReadError::kIo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceFixture f(c.wire);
        ZCCursor in(f.buf);
        in.u32();
        EXPECT_EQ(in.error(), c.error);
        // The block reader's nonzero code is kept. Block scope returns it as is, while command
        // scope folds every case into ZC_ERR_COMM.
        EXPECT_NE(in.block_code(), 0);
        EXPECT_EQ(in.result(ZCReadScope::kBlock), in.block_code());
        EXPECT_EQ(in.result(ZCReadScope::kCommand), ZC_ERR_COMM);
    }
}

TEST(CursorError, StreamTimeoutIsTimeout) {
    // A read_exact returning -2 is the one shown that maps to kTimeout.
    struct SilentStream : MemoryStream {
        int read_exact(void*, size_t) override { return -2; }
    } silent;
    ZCBuffer buf(&silent, 0);
    ZCCursor in(buf);
    in.u8();
    EXPECT_EQ(in.error(), ZCReadError::kTimeout);
    EXPECT_EQ(in.result(ZCReadScope::kCommand), ZC_ERR_COMM);
}

// --- message bounds ---

TEST(CursorBounds, ReadPastTheLastBlockFailsWithoutTouchingTheStream) {
    // The first message is a single flagged block. Once it is used up, a further u32 fails before
    // any read, so the source position stays put.
    const Bytes next = block(1, 0, hex("aa bb cc dd"));
    SourceFixture f(concat({block(1, 0, hex("00 00 00 01")), next}));
    ZCCursor in(f.buf);
    EXPECT_EQ(in.u32(), 1u);
    const size_t pos = f.source.pos;
    EXPECT_EQ(in.u32(), 0u);
    EXPECT_EQ(in.error(), ZCReadError::kShortData);
    EXPECT_EQ(f.source.pos, pos);  // the next message's block stays unread
}

TEST(CursorBounds, StreamBoundsIgnoreTheEndFlag) {
    // With stream bounds, two flagged 2-byte blocks join into the one u32 00 00 00 05.
    SourceFixture f(concat({block(1, 0, hex("00 00")), block(1, 0, hex("00 05"))}));
    ZCCursor in(f.buf, ZCCursor::Bounds::kStream);
    EXPECT_EQ(in.u32(), 5u);
    EXPECT_TRUE(in.ok());
}

TEST(CursorBounds, ANewCursorAfterAnEndedMessageReadsTheNextOne) {
    // The inner scope ends the first cursor before a second is built on the same buffer.
    SourceFixture f(concat({block(1, 0, hex("00 00 00 01")), block(1, 0, hex("00 00 00 02"))}));
    {
        ZCCursor in(f.buf);
        EXPECT_EQ(in.u32(), 1u);
        EXPECT_TRUE(in.finish(false));
    }
    ZCCursor next(f.buf);
    EXPECT_EQ(next.u32(), 2u);
    EXPECT_TRUE(next.ok());
}

// --- counts ---

TEST(CursorCount, CheckedAgainstCapAndWhatCanStillArrive) {
    // count accepts n only if n ≤ cap and n × item_bytes fits in the bytes left in the last block.
    // With 9 bytes and one u8 read, 8 remain: 2×4 fits, 3×4=12 is short, 11 exceeds 10, and 2^32
    // fails even with cap UINT64_MAX.
    struct Case {
        const char* what;
        uint64_t n, cap;
        size_t item_bytes;
        uint32_t expect;
        ZCReadError error;
    };
    // 8 bytes remain in the message's last block.
    const Case cases[] = {
        {"within both", 2, 10, 4, 2, ZCReadError::kNone},
        {"exactly what remains", 8, 10, 1, 8, ZCReadError::kNone},
        {"one over the cap", 11, 10, 0, 0, ZCReadError::kOverCap},
        {"more than the bytes that follow", 3, 10, 4, 0, ZCReadError::kShortData},
        {"above 32 bits", uint64_t{1} << 32, UINT64_MAX, 0, 0, ZCReadError::kOverCap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceFixture f(block(1, 0, pattern(9)));
        ZCCursor in(f.buf);
        in.u8();
        EXPECT_EQ(in.count(c.n, c.cap, c.item_bytes), c.expect);
        EXPECT_EQ(in.error(), c.error);
    }
}

// While blocks may still follow, nothing bounds what can arrive, so 1000 × 4 bytes pass despite
// only 7 being buffered.
TEST(CursorCount, UnboundedBeforeTheLastBlock) {
    SourceFixture f(concat({block(0, 0, pattern(4)), block(1, 0, pattern(4))}));
    ZCCursor in(f.buf);
    in.u8();
    EXPECT_EQ(in.can_still_arrive(), SIZE_MAX);
    EXPECT_EQ(in.count(1000, 1000, 4), 1000u);
}

// --- finish ---

TEST(CursorFinish, EndMagicIsChecked) {
    // A mismatched magic sets kBadEndMagic, which command scope reports as ZC_ERR_COMM.
    SourceFixture f(block(1, 0, hex("10 20 30 41")));
    ZCCursor in(f.buf);
    EXPECT_FALSE(in.finish(true));
    EXPECT_EQ(in.error(), ZCReadError::kBadEndMagic);
    EXPECT_EQ(in.result(ZCReadScope::kCommand), ZC_ERR_COMM);
}

TEST(CursorFinish, TrailingBytesAreDiscardedAndCounted) {
    struct Case {
        const char* what;
        Bytes message;
        uint64_t discarded;
    };
    // Every row holds u32 9, the magic, then trailing bytes spread over blocks; "in both" discards
    // 3+2+7=12. After the cursor goes, the buffer reports the same count, and the following 0x2a
    // message reads from its own start.
    const Case cases[] = {
        {"none", block(1, 0, concat({hex("00 00 00 09"), kMagic})), 0},
        {"in the same block", block(1, 0, concat({hex("00 00 00 09"), kMagic, pattern(5)})), 5},
        {"in a further block",
         concat({block(0, 0, concat({hex("00 00 00 09"), kMagic})), block(1, 0, pattern(7))}), 7},
        {"in both",
         concat({block(0, 0, concat({hex("00 00 00 09"), kMagic, pattern(3)})), block(0, 0, pattern(2)),
                 block(1, 0, pattern(7))}),
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceFixture f(concat({c.message, block(1, 0, hex("00 00 00 2a"))}));
        {
            ZCCursor in(f.buf);
            EXPECT_EQ(in.u32(), 9u);
            EXPECT_TRUE(in.finish(true));
            EXPECT_EQ(in.discarded(), c.discarded);
        }
        EXPECT_EQ(f.buf.discarded(), c.discarded);
        ZCCursor next(f.buf);  // the next message starts on its boundary
        EXPECT_EQ(next.u32(), 42u);
        EXPECT_TRUE(next.finish(false));
    }
}

// A message that fills its last block exactly may come without any block
// carrying the end flag; finish() must not wait for one.
TEST(CursorFinish, FullBlockWithoutEndFlagEndsTheMessage) {
    // kMaxPayload−4 bytes plus the 4 magic bytes fill one unflagged block exactly. left() being 0
    // shows all input was read, with no further header needed.
    Bytes payload = pattern(ZCBuffer::kMaxPayload - 4);
    payload.insert(payload.end(), kMagic.begin(), kMagic.end());
    SourceFixture f(block(0, 0, payload));
    ZCCursor in(f.buf);
    in.skip(ZCBuffer::kMaxPayload - 4);
    EXPECT_TRUE(in.finish(true));
    EXPECT_EQ(f.source.left(), 0u);
}

TEST(CursorFinish, FailedCursorDiscardsNothing) {
    // Failing before any read means no block was fetched, so position 0 and nothing discarded.
    SourceFixture f(concat({block(0, 0, hex("00")), block(1, 0, pattern(8))}));
    ZCCursor in(f.buf);
    in.fail(ZCReadError::kBadData);
    EXPECT_FALSE(in.finish(false));
    EXPECT_EQ(in.discarded(), 0u);
    EXPECT_EQ(f.source.pos, 0u);
}

// --- MessagePack ---

TEST(CursorPack, SkipPassesOverNestedItems) {
    // [1, {"a": [nil, true]}, bin(2), ext(1, type 5), 1.5f], then 7
    SourceFixture f(block(1, 0, hex("95 01 81 a1 61 92 c0 c3 c4 02 aa bb d4 05 ee ca 3f c0 00 00 07")));
    // One mp_skip passes the entire 5-element array, including the nested map and array, bin8,
    // fixext1 and float32, leaving 7 as the next item.
    ZCCursor in(f.buf);
    in.mp_skip();
    EXPECT_EQ(in.mp_int(), 7);
    EXPECT_TRUE(in.finish(false));
}

TEST(CursorPack, SkipStopsAtTheDepthCap) {
    // kMaxDepth+1 nested one-element arrays (0x91) exceed the depth cap before the inner 1 is
    // reached.
    Bytes deep(ZCCursor::kMaxDepth + 1, 0x91);
    deep.push_back(0x01);
    SourceFixture f(block(1, 0, deep));
    ZCCursor in(f.buf);
    in.mp_skip();
    EXPECT_EQ(in.error(), ZCReadError::kTooDeep);
}

TEST(CursorPack, HostileLengthsFailBeforeAllocating) {
    struct Case {
        const char* what;
        Bytes wire;
        ZCReadError error;
    };
    const Case cases[] = {
        {"string longer than the message", hex("db 7f ff ff ff 61"), ZCReadError::kShortData},
        {"binary longer than the message", hex("c6 00 01 00 00 61"), ZCReadError::kShortData},
        {"map count above 32 bits signed", hex("df ff ff ff ff"), ZCReadError::kOverCap},
        {"the unused byte c1", hex("c1"), ZCReadError::kBadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceFixture f(block(1, 0, c.wire));
        ZCCursor in(f.buf);
        // A declared length beyond the message fails as short data before anything is allocated. A
        // map count above the signed 32-bit range is over cap, and 0xc1 is a byte MessagePack
        // leaves unused. A failed mp_value yields VALUE_NULL with no bytes.
        TypedValue v = in.mp_value();
        EXPECT_EQ(in.error(), c.error);
        EXPECT_EQ(v.type, VALUE_NULL);
        EXPECT_EQ(v.payload.bytes, nullptr);
    }
}

TEST(CursorPack, ScalarsAndStrings) {
    // Reads in order: uint16 256, int8 -128, float64 1.5, true, "abc", then "hello" against a cap
    // of 4. The final uint64 is never read.
    SourceFixture f(block(1, 0, hex("cd 01 00 d0 80 cb 3f f8 00 00 00 00 00 00 c3 a3 61 62 63 "
                                    "a5 68 65 6c 6c 6f cf ff ff ff ff ff ff ff ff")));
    ZCCursor in(f.buf);
    EXPECT_EQ(in.mp_uint(), 256u);
    EXPECT_EQ(in.mp_int(), -128);
    EXPECT_EQ(in.mp_double(), 1.5);
    EXPECT_TRUE(in.mp_bool());
    EXPECT_EQ(in.mp_str(), "abc");
    EXPECT_EQ(in.mp_str(4), "");  // five bytes over a cap of four
    EXPECT_EQ(in.error(), ZCReadError::kOverCap);
}

// --- the mapping ---

TEST(CursorMapping, EachScopeGetsItsCodes) {
    using E = ZCReadError;
    using S = ZCReadScope;
    struct Case {
        E error;
        S scope;
        int block_code;
        int expect;
    };
    // Command scope folds most errors into ZC_ERR_COMM but keeps no-object and no-memory, while
    // loader scope folds those too. Block scope passes a negative block code through, and a code
    // of 0 or the positive 0xc1 becomes ZC_ERR_INVALID.
    const Case cases[] = {
        {E::kNone, S::kCommand, 0, 0},
        {E::kShortData, S::kCommand, 0, ZC_ERR_COMM},
        {E::kBadEndMagic, S::kCommand, 0, ZC_ERR_COMM},
        {E::kErrorReply, S::kCommand, 0, ZC_ERR_NO_OBJECT},
        {E::kNoMemory, S::kCommand, 0, ZC_ERR_NO_MEMORY},
        {E::kTimeout, S::kCommand, -1, ZC_ERR_COMM},
        {E::kErrorReply, S::kLoader, 0, ZC_ERR_COMM},
        {E::kNoMemory, S::kLoader, 0, ZC_ERR_COMM},
        {E::kBadData, S::kLocal, 0xc1, ZC_ERR_INVALID},
        {E::kNoMemory, S::kLocal, 0, ZC_ERR_NO_MEMORY},
        {E::kBadBlock, S::kBlock, -5, -5},
        {E::kNoMemory, S::kBlock, -96, -96},
        {E::kNoMemory, S::kBlock, 0, ZC_ERR_INVALID},
        {E::kBadData, S::kBlock, 0xc1, ZC_ERR_INVALID},
    };
    for (const Case& c : cases) {
        // The error's name labels each row in failure output.
        SCOPED_TRACE(zc_read_error_name(c.error));
        EXPECT_EQ(zc_read_result(c.error, c.scope, c.block_code), c.expect);
    }
}

}  // namespace
