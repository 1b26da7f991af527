/*
 * Request and reply framing shared by the loaders: loader_send builds and sends a request, then
 * loader_read_head and loader_finish open and close the reading of its reply on a cursor.
 */
#include "schema/zc_loader_frame.h"

#include <iostream>

#include "transport/zc_buffer.h"
#include "zcapi4.h"

int loader_send(ZCBuffer& buffer, const ZCRequestHead& head, std::initializer_list<uint32_t> items) {
    buffer.reset(3);
    bool failed = zc_write_request_head(buffer, head) != 0;
    // Once any step fails, the || skips every later write, so the message is neither finished nor
    // sent.
    for (uint32_t item : items) failed = failed || buffer.write_u32(item) != 0;
    failed = failed || zc_write_end(buffer) != 0 || buffer.end_message() != 0;
    return failed ? ZC_ERR_COMM : 0;
}

int32_t loader_read_head(ZCCursor& in) {
    in.expect_u32(kZCMagic, ZCReadError::kBadMagic);
    in.u32();  // not interpreted
    const int32_t count = in.i32();
    return count > 0 ? count : 0;
}

int loader_finish(ZCCursor& in) {
    in.finish(true);
    return in.result(ZCReadScope::kLoader);
}

void loader_message(const char* text) { std::cerr << text << std::endl; }
