// ZCCommand: the failure policy shared by every binary command.
#include <cstdio>

#include "connection/zc_command_frame.h"
#include "connection/zc_connection.h"
#include "zcapi4.h"

int ZCCommand::begin() {
    if (connection_ == nullptr || !connection_->ready()) return ZC_ERR_NOT_CONNECTED;
    connection_->buffer.reset(3);
    write_failed_ = false;
    return 0;
}

ZCBuffer& ZCCommand::buffer() { return connection_->buffer; }

void ZCCommand::head(const ZCRequestHead& h) { track(zc_write_request_head(buffer(), h)); }

// The original adds the write results up and tests the sum; a flag cannot be
// fooled by codes of opposite sign cancelling out.
int ZCCommand::send() {
    track(zc_write_end(buffer()));
    track(buffer().end_message());
    if (!write_failed_) return 0;
    return fail(nullptr);
}

int ZCCommand::reply_head(uint32_t expected, const char* message) {
    int rc = read_reply_head(buffer(), expected);
    return rc == 0 ? 0 : fail_with(rc, message);
}

int ZCCommand::reply_head_count(uint32_t& count, const char* message) {
    int rc = read_reply_head_count(buffer(), count);
    return rc == 0 ? 0 : fail_with(rc, message);
}

int ZCCommand::end(const char* message) {
    return read_end(buffer()) == 0 ? 0 : fail(message);
}

int ZCCommand::fail(const char* message) { return fail_with(ZC_ERR_COMM, message); }

int ZCCommand::fail_with(int code, const char* message) {
    if (message != nullptr) {
        std::fputs(message, stderr);
        std::fflush(stderr);
    }
    connection_->mark_broken();
    return code;
}
