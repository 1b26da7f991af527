// Writing and reading the frame of a binary command.
#include "connection/zc_command_frame.h"

#include "transport/zc_buffer.h"
#include "zcapi4.h"

int zc_write_request_head(ZCBuffer& buffer, const ZCRequestHead& head) {
    // Any failed write makes the head unusable; the first failure is enough.
    int rc = buffer.write_u32(kZCMagic);
    // Each field is written only while the previous ones succeeded, so rc holds the first failure.
    if (rc == 0) rc = buffer.write_u32(head.command);
    // kind fills the top byte of a 32-bit field: 0x23 goes out as 0x23000000.
    if (rc == 0) rc = buffer.write_u32(uint32_t{head.kind} << 24);
    if (rc == 0) rc = buffer.write_u16(head.database);
    if (rc == 0) rc = buffer.write_u16(head.by_name);
    if (rc == 0) rc = buffer.write_u32(head.count);
    return rc;
}

int zc_write_end(ZCBuffer& buffer) { return buffer.write_u32(kZCMagic); }

uint32_t zc_read_reply_head(ZCCursor& in) {
    if (!in.expect_u32(kZCMagic, ZCReadError::kBadMagic)) return 0;
    const uint32_t status = in.u32();
    const uint32_t count = in.u32();
    // One ok() check covers both reads; a short stream returns 0.
    if (!in.ok()) return 0;
    // With an error status the count is ignored and 0 returned; the cursor fails with kErrorReply,
    // or with kBadEndMagic if the closing magic is missing.
    if (status == kZCErrorStatus) {
        // The refusal is complete once its magic has come.
        if (in.expect_u32(kZCMagic, ZCReadError::kBadEndMagic)) in.fail(ZCReadError::kErrorReply);
        return 0;
    }
    return count;
}

bool zc_read_reply_head(ZCCursor& in, uint32_t expected) {
    const uint32_t count = zc_read_reply_head(in);
    // A mismatch fails the cursor with kBadCount: expecting 3 and reading 2 fails.
    if (in.ok() && count != expected) in.fail(ZCReadError::kBadCount);
    return in.ok();
}

int read_reply_head_count(ZCBuffer& buffer, uint32_t& count) {
    // Each of these helpers reads through a fresh cursor over the stream and turns its outcome
    // into a command result code.
    ZCCursor in(buffer, ZCCursor::Bounds::kStream);
    count = zc_read_reply_head(in);
    return in.result(ZCReadScope::kCommand);
}

int read_reply_head(ZCBuffer& buffer, uint32_t expected) {
    ZCCursor in(buffer, ZCCursor::Bounds::kStream);
    zc_read_reply_head(in, expected);
    return in.result(ZCReadScope::kCommand);
}

int read_end(ZCBuffer& buffer) {
    ZCCursor in(buffer, ZCCursor::Bounds::kStream);
    // A missing or wrong end magic fails the cursor with kBadEndMagic.
    in.expect_u32(kZCMagic, ZCReadError::kBadEndMagic);
    return in.result(ZCReadScope::kCommand);
}
