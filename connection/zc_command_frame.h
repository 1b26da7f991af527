// The frame of the binary commands and the failure policy they share.
//
// Request:  magic, command, kind word (kind << 24), database number (16),
//           by-name flag (16), count, items..., magic
// Reply:    magic, status (0xFFFFFFFF = error reply), count, items..., magic
//           an error reply is the head followed by one word, the magic.
//
// Two levels:
//   - readers and writers without any policy, on a ZCCursor or ZCBuffer,
//     for code that keeps its own (the scheme and tree loaders read their
//     heads themselves and never mark a connection broken) and for the
//     fuzz targets;
//   - ZCCommand, the policy of a command run through a connection: -98
//     before anything is written when the connection is not ready; -97 and a
//     broken connection when a write or the send failed; the head's code
//     (-97 or -10) after printing the command's head message; -97 after the
//     end message. Every failure of the exchange leaves the connection
//     broken and its socket closed. A reply that succeeds is read to its end
//     (ZCCursor::finish), so the next command starts on a boundary.
//
// Counts read from the wire are unsigned: callers compare them with what
// they asked for, or with what they can accept, before they use them.
#pragma once

#include <cstdint>
#include <optional>

#include "transport/zc_buffer.h"
#include "transport/zc_cursor.h"

class ZCConnection;

constexpr uint32_t kZCMagic = 0x10203040;
constexpr uint32_t kZCErrorStatus = 0xFFFFFFFF;

enum ZCCommandCode : uint32_t {
    ZC_CMD_QUERY = 110,
    ZC_CMD_UPDATE = 120,
    ZC_CMD_INSERT = 130,
    ZC_CMD_MODIFY_140 = 140,  // zc2_modify_object's extra commands
    ZC_CMD_MODIFY_150 = 150,
};

struct ZCRequestHead {
    uint32_t command = ZC_CMD_QUERY;
    uint8_t kind = 0;         // top byte of the kind word; 0 gives the word 0
    uint16_t database = 0;    // id >> 21 of the first item (0xFFFF for -1)
    uint16_t by_name = 0;     // 0 ids, 1 names, other values per command
    uint32_t count = 0;       // number of items
};

// How far a reply reader got: its head failed, or the head passed (the
// cursor then says whether the rest did). Commands print a different
// message for each.
enum class ZCReplyPart : uint8_t { kHead, kBody };

// --- without policy ---
int zc_write_request_head(ZCBuffer& buffer, const ZCRequestHead& head);
int zc_write_end(ZCBuffer& buffer);
// The 12-byte head on a cursor; gives the count. A wrong magic fails with
// kBadMagic; an error reply with kErrorReply when the word after it is the
// magic, else kBadEndMagic.
uint32_t zc_read_reply_head(ZCCursor& in);
// The same, and the count must be `expected` (else kBadCount).
bool zc_read_reply_head(ZCCursor& in, uint32_t expected);
// Buffer-level forms: 0; -97 when unreadable, wrong magic or count !=
// expected; -10 for an error reply followed by the magic.
int read_reply_head(ZCBuffer& buffer, uint32_t expected);
int read_reply_head_count(ZCBuffer& buffer, uint32_t& count);
// 0 when the next word is the magic, else -97.
int read_end(ZCBuffer& buffer);

// --- connection level: one command exchange with the shared policy ---
class ZCCommand {
public:
    explicit ZCCommand(ZCConnection* connection) : connection_(connection) {}

    // -98 when there is no connection or it is not ready (nothing written);
    // otherwise empties both sides of the buffer and returns 0.
    int begin();
    // The connection's buffer; only after begin() returned 0.
    ZCBuffer& buffer();
    ZCConnection& connection() { return *connection_; }

    // Records the result of a write; any non-zero result fails send().
    void track(int rc) {
        if (rc != 0) write_failed_ = true;
    }
    // Writes the request head (recorded like track()).
    void head(const ZCRequestHead& head);
    // Writes the end magic and sends the message. 0, or -97 with the
    // connection broken when any write or the send failed.
    int send();

    // The cursor over the reply; made on first use after send().
    ZCCursor& reply();
    // Reads the reply head. On failure prints `message` (when not null),
    // marks the connection broken and returns the code (-97 or -10).
    int reply_head(uint32_t expected, const char* message);
    int reply_head_count(uint32_t& count, const char* message);
    // Reads the end magic and the rest of the message. 0 when the reply
    // was read whole; else prints `message` (when not null), marks the
    // connection broken and returns the reply's code.
    int end(const char* message);
    // After a reply reader: 0 when the reply was read whole; else prints
    // the message of the part that failed, marks the connection broken and
    // returns the reply's code.
    int conclude(ZCReplyPart reached, const char* head_message, const char* end_message);
    // Prints `message` (when not null), marks the connection broken, -97.
    int fail(const char* message);
    // Marks the connection broken and returns `code` (for replies whose
    // failure code is not -97).
    int fail_with(int code, const char* message);

private:
    int reply_failed(const char* message);

    ZCConnection* connection_;
    bool write_failed_ = false;
    std::optional<ZCCursor> reply_;
};
