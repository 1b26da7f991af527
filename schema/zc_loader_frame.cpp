#include "schema/zc_loader_frame.h"

#include <iostream>

#include "transport/zc_buffer.h"
#include "zcapi4.h"

int loader_send(ZCBuffer& buffer, const ZCRequestHead& head, std::initializer_list<uint32_t> items) {
    buffer.reset(3);
    bool failed = zc_write_request_head(buffer, head) != 0;
    for (uint32_t item : items) failed = failed || buffer.write_u32(item) != 0;
    failed = failed || zc_write_end(buffer) != 0 || buffer.end_message() != 0;
    return failed ? ZC_ERR_COMM : 0;
}

int loader_read_head(ZCBuffer& buffer, int32_t& count) {
    uint32_t magic = 0, ignored = 0, raw = 0;
    count = 0;
    if (buffer.read_u32(magic) != 0 || magic != kZCMagic || buffer.read_u32(ignored) != 0 ||
        buffer.read_u32(raw) != 0)
        return ZC_ERR_COMM;
    count = static_cast<int32_t>(raw) < 0 ? 0 : static_cast<int32_t>(raw);
    return 0;
}

int loader_read_end(ZCBuffer& buffer) {
    uint32_t magic = 0;
    return buffer.read_u32(magic) == 0 && magic == kZCMagic ? 0 : ZC_ERR_COMM;
}

void loader_message(const char* text) { std::cerr << text << std::endl; }
