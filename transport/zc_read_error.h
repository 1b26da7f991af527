// Why reading a message failed: one name per cause, kept by ZCCursor as its
// sticky first failure, and the one mapping from a cause to the result code
// that each kind of caller returns.
#pragma once

#include <cstdint>

enum class ZCReadError : uint8_t {
    kNone = 0,
    kShortData,    // the message (or the memory) ended before the item did
    kBadData,      // a byte that no form of the item allows
    kOverCap,      // a count or length above what the reader accepts
    kNoMemory,     // an allocation for the item failed
    kIo,           // the stream failed or the peer closed it
    kTimeout,      // the stream gave nothing within the I/O timeout
    kBadBlock,     // a block header with compression 3, or a corrupt LZ4 block
    kBadMagic,     // a reply head whose magic is wrong
    kBadEndMagic,  // the end marker is not the magic
    kErrorReply,   // the server refused: the error head followed by the magic
    kBadCount,     // a reply head whose item count is not the one asked for
    kTooDeep,      // MessagePack nesting deeper than the reader's cap
};

// Who turns the error into a result code.
enum class ZCReadScope : uint8_t {
    kCommand,  // binary commands: -10 for an error reply, -96 without memory, else -97
    kLoader,   // scheme and tree loaders: -97 for any failure
    kLocal,    // decoding a message held in memory: -1 (LZ4 state: -96)
    kBlock,    // where the block reader's own code is visible: that code, else -1
};

// 0 for kNone. `block_code` is the block reader's code behind kIo, kTimeout,
// kBadBlock and a failed LZ4 allocation (0 when the cause was not a block).
int zc_read_result(ZCReadError error, ZCReadScope scope, int block_code);

// A short name for diagnostics and test output ("short data", ...).
const char* zc_read_error_name(ZCReadError error);
