// The shared parts of the write commands.
#include "commands/zc_write_command.h"

#include <cstdio>

#include "commands/zc_value_record.h"
#include "connection/zc_connection.h"

// On a gateway connection the one-byte bit is ORed in, so flags 0x0008 go out as 0x0108; on any
// other connection the flags pass through unchanged.
uint16_t zc_write_flags(const ZCConnection& connection, uint16_t flags) {
    return connection.is_gateway() ? static_cast<uint16_t>(flags | ZC_WRITE_ONE_BYTE) : flags;
}

uint16_t zc_write_head(ZCCommand& cmd, uint32_t command, uint8_t kind, uint16_t database,
                       uint16_t flags, uint32_t count) {
    ZCRequestHead head;
    head.command = command;
    head.kind = kind;
    head.database = database;
    head.by_name = zc_write_flags(cmd.connection(), flags);
    head.count = count;
    cmd.head(head);
    // The flags actually put in the head are returned so that the caller can hand them to
    // zc_finish_write, which picks the way it reads the answer from them; without the gateway bit
    // it would wait for a reply head.
    return head.by_name;
}

void zc_write_record(ZCCommand& cmd, int type, double time, short status, double value) {
    ZCBuffer& out = cmd.buffer();
    cmd.track(zc_write_time(out, cmd.connection().time_as_double, time));
    // The signed status is sent as its 16 bits unchanged, so -1 goes out as 0xFFFF.
    cmd.track(out.write_u16(static_cast<uint16_t>(status)));
    cmd.track(zc_write_point_value(out, type, value));
}

void zc_write_block_records(ZCCommand& cmd, int type, int count, const int* indices,
                            const ZCWriteArrays& records) {
    cmd.track(cmd.buffer().write_u8(static_cast<uint8_t>(type)));
    // The count written is the number of records sent, not the length of the caller's arrays.
    cmd.track(cmd.buffer().write_u32(static_cast<uint32_t>(count)));
    for (int k = 0; k < count; ++k) {
        // With indices, record k of the block is the caller's record indices[k]; for example,
        // indices {2, 5} with count 2 sends records 2 and 5.
        const int i = indices ? indices[k] : k;
        zc_write_record(cmd, type, records.times[i], records.statuses[i], records.values[i]);
    }
}

namespace {

void print(const char* message) {
    // A null message prints nothing; a message is flushed at once so that it appears even if the
    // process stops soon after.
    if (message == nullptr) return;
    std::fputs(message, stderr);
    std::fflush(stderr);
}

// The gateway's answer is one byte straight from the stream; its value is
// not looked at. A stream that cannot give it is a failed exchange: the
// connection is closed like after any other failure, and the code stays -1.
int read_answer_byte(ZCCommand& cmd) {
    uint8_t answer = 0;
    // Only whether the byte could be read matters; its value is dropped.
    if (cmd.buffer().read_raw_byte(answer) == 0) return 0;
    return cmd.fail_with(ZC_ERR_INVALID, nullptr);
}

int read_codes(ZCCommand& cmd, uint32_t blocks, const char* head_message,
               const ZCWriteMessages& messages,
               const std::function<void(uint32_t, int32_t)>& store) {
    // A head whose count differs from blocks fails here, and head_message is printed.
    int rc = cmd.reply_head(blocks, head_message);
    if (rc != 0) return rc;
    for (uint32_t k = 0; k < blocks; ++k) {
        uint32_t code = 0;
        // A short read breaks the connection; codes already handed to store stay where store put
        // them.
        if (cmd.buffer().read_u32(code) != 0) return cmd.fail(messages.read_packet);
        // The code is reinterpreted as signed, so 0xFFFFFFFF reaches store as -1.
        store(k, static_cast<int32_t>(code));
    }
    return cmd.end(messages.read_packet);
}

}  // namespace

int zc_finish_write(ZCCommand& cmd, uint16_t flags, uint32_t blocks, const char* head_message,
                    const ZCWriteMessages& messages,
                    const std::function<void(uint32_t, int32_t)>& store) {
    int rc = cmd.send();
    if (rc != 0) {
        // send has already marked the connection broken; only the caller's message is added here.
        print(messages.send);
        return rc;
    }
    // The one-byte bit is tested first, so flags carrying both bits read the byte.
    if (flags & ZC_WRITE_ONE_BYTE) return read_answer_byte(cmd);
    // No reply means store is never called, and the caller's code slots keep whatever they held.
    if (flags & ZC_WRITE_NO_REPLY) return 0;
    return read_codes(cmd, blocks, head_message, messages, store);
}
