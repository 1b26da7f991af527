// ZCCommand: the failure policy shared by every binary command.
#include <cstdio>

#include "connection/zc_command_frame.h"
#include "connection/zc_connection.h"
#include "zcapi4.h"

int ZCCommand::begin() {
    if (connection_ == nullptr || !connection_->ready()) return ZC_ERR_NOT_CONNECTED;
    // Each command starts from a reset buffer, a cleared write-failure flag and no reply cursor,
    // so nothing carries over from the last exchange.
    connection_->buffer.reset(3);
    write_failed_ = false;
    reply_.reset();
    return 0;
}

ZCBuffer& ZCCommand::buffer() { return connection_->buffer; }

// track only records a failed write; send checks the record once, after the whole request has been
// built.
void ZCCommand::head(const ZCRequestHead& h) { track(zc_write_request_head(buffer(), h)); }

// The original adds the write results up and tests the sum; a flag cannot be
// fooled by codes of opposite sign cancelling out.
int ZCCommand::send() {
    // The end magic and message end are written even after an earlier failure, and the check comes
    // after them.
    track(zc_write_end(buffer()));
    track(buffer().end_message());
    if (!write_failed_) return 0;
    return fail(nullptr);
}

ZCCursor& ZCCommand::reply() {
    // The cursor is made on first use and shared by all later reply reads of this command, so the
    // head, body and end reads continue from one position.
    if (!reply_) reply_.emplace(buffer());
    return *reply_;
}

int ZCCommand::reply_failed(const char* message) {
    return fail_with(reply().result(ZCReadScope::kCommand), message);
}

int ZCCommand::reply_head(uint32_t expected, const char* message) {
    return zc_read_reply_head(reply(), expected) ? 0 : reply_failed(message);
}

int ZCCommand::reply_head_count(uint32_t& count, const char* message) {
    // A failed head leaves count at 0.
    count = zc_read_reply_head(reply());
    return reply().ok() ? 0 : reply_failed(message);
}

int ZCCommand::end(const char* message) {
    return reply().finish(true) ? 0 : reply_failed(message);
}

int ZCCommand::conclude(ZCReplyPart reached, const char* head_message, const char* end_message) {
    if (reply().ok()) return 0;
    // The message is chosen by the part the reader had reached when it failed.
    return reply_failed(reached == ZCReplyPart::kHead ? head_message : end_message);
}

int ZCCommand::fail(const char* message) { return fail_with(ZC_ERR_COMM, message); }

int ZCCommand::fail_with(int code, const char* message) {
    if (message != nullptr) {
        std::fputs(message, stderr);
        std::fflush(stderr);
    }
    // Every failure breaks the connection, whatever code is returned.
    connection_->mark_broken();
    return code;
}
