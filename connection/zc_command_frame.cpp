// Writing and reading the frame of a binary command.
#include "connection/zc_command_frame.h"

#include "transport/zc_buffer.h"
#include "zcapi4.h"

int zc_write_request_head(ZCBuffer& buffer, const ZCRequestHead& head) {
    // Any failed write makes the head unusable; the first failure is enough.
    int rc = buffer.write_u32(kZCMagic);
    if (rc == 0) rc = buffer.write_u32(head.command);
    if (rc == 0) rc = buffer.write_u32(uint32_t{head.kind} << 24);
    if (rc == 0) rc = buffer.write_u16(head.database);
    if (rc == 0) rc = buffer.write_u16(head.by_name);
    if (rc == 0) rc = buffer.write_u32(head.count);
    return rc;
}

int zc_write_end(ZCBuffer& buffer) { return buffer.write_u32(kZCMagic); }

int read_reply_head_count(ZCBuffer& buffer, uint32_t& count) {
    uint32_t magic = 0;
    uint32_t status = 0;
    count = 0;
    if (buffer.read_u32(magic) != 0 || magic != kZCMagic) return ZC_ERR_COMM;
    if (buffer.read_u32(status) != 0 || buffer.read_u32(count) != 0) return ZC_ERR_COMM;
    if (status == kZCErrorStatus) {
        uint32_t word = 0;
        count = 0;
        if (buffer.read_u32(word) != 0 || word != kZCMagic) return ZC_ERR_COMM;
        return ZC_ERR_NO_OBJECT;
    }
    return 0;
}

int read_reply_head(ZCBuffer& buffer, uint32_t expected) {
    uint32_t count = 0;
    int rc = read_reply_head_count(buffer, count);
    if (rc != 0) return rc;
    return count == expected ? 0 : ZC_ERR_COMM;
}

int read_end(ZCBuffer& buffer) {
    uint32_t magic = 0;
    if (buffer.read_u32(magic) != 0 || magic != kZCMagic) return ZC_ERR_COMM;
    return 0;
}
