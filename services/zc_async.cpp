// The subscription handle: its connection, its two buffers, its waits.
#include "services/zc_async.h"

#include <mutex>

#include "services/zc_async_test_hooks.h"

// The writer writes straight to the connection's endpoint. The connection's buffer is switched to
// read through `reading`, the capped stream built from the connection's own stream.
ZCAsync::ZCAsync(std::unique_ptr<ZCConnection> c) : connection(std::move(c)) {
    write_stream.bind(&connection->endpoint);
    connection->buffer.set_stream(&reading);
}

ZCAsync::~ZCAsync() {
    delete request;
    // The connection's buffer must not outlive the stream it reads through.
    connection->buffer.set_stream(&connection->stream);
    connection.reset();
}

ZCStream& ZCAsync::connection_stream() { return connection->stream; }

namespace zc {
namespace {

// Shared by every subscription's thread; async_timing hands out a copy taken under the lock.
std::mutex timing_mutex;
AsyncTiming timing;

}  // namespace

AsyncTiming async_timing() {
    std::lock_guard lock(timing_mutex);
    return timing;
}

void set_async_timing_for_tests(const AsyncTiming& t) {
    std::lock_guard lock(timing_mutex);
    timing = t;
}

void async_sync_writer(ZCAsync& a) {
    a.write_stream.bind(&a.connection->endpoint);
    a.writer.reset(3);
    a.writer.set_protocol_mode(a.connection->buffer.protocol_mode());
    a.writer.set_compression(a.connection->buffer.compression());
}

// Locks are taken in the header's order, `writing` then `lists`. The table's rows are written only
// when the request has a table, and the first failing step's code is returned.
int async_send_request(ZCAsync& a) {
    std::lock_guard w(a.writing);
    std::lock_guard l(a.lists);
    int rc = zc2_write_request(&a.writer, a.request);
    if (rc == 0 && a.request->table) rc = zc2_write_content(&a.writer, a.request->table);
    if (rc == 0) rc = zc2_flush_content(&a.writer);
    return rc;
}

}  // namespace zc
