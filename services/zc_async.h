// ZCAsync: one subscription. It owns a connection of its own to the primary
// server, the table request it sends at start and after every reconnect,
// and the receive thread that reads every pushed response and hands it to
// the application's callback (zc_async_thread.cpp).
//
// Two locks, always taken in this order:
//   `writing` serialises everything that writes on the connection or
//             replaces its socket: the caller's subscribe requests, the
//             thread's (re)send and reconnect, and the shutdown that
//             zc2_close_async uses to wake a blocked read. The receive
//             thread reads without it: reading and writing use separate
//             buffers (the block buffer's compression scratch serves both
//             of its sides, so one buffer cannot carry a read and a write
//             at the same time).
//   `lists`   guards the request's keys and the subscribed sets, which the
//             caller changes while the thread may send the request again.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "connection/zc_connection.h"
#include "services/zc_capped_stream.h"
#include "table/zc_service.h"
#include "transport/zc_socket_stream.h"
#include "zcapi4.h"

struct ZCAsync {
    // --- fields, in the order the protocol documentation keeps them ---
    std::unique_ptr<ZCConnection> connection;
    service_t* request = nullptr;  // owned
    void* user = nullptr;
    ZCAsyncCallback callback = nullptr;
    ZCCloseCallback close_callback = nullptr;
    std::thread thread;
    std::atomic<int32_t> stop{0};   // 1 once closing or the thread gave up
    std::atomic<int32_t> error{0};  // last response error, or the send error that ended the thread
    std::set<int64_t> ids;
    std::set<std::string> names;

    // --- the machinery around them ---
    std::mutex writing;
    std::mutex lists;
    std::mutex pause_mutex;           // with `wake`: the reconnect wait ends at once on close
    std::condition_variable wake;
    ZCCappedStream reading{connection_stream()};  // the connection's buffer reads through it
    ZCSocketStream write_stream;      // bound to the connection's endpoint
    ZCBuffer writer{&write_stream, 0};

    explicit ZCAsync(std::unique_ptr<ZCConnection> c);
    ~ZCAsync();  // releases the request and the connection; the thread is joined by then
    ZCAsync(const ZCAsync&) = delete;
    ZCAsync& operator=(const ZCAsync&) = delete;

private:
    ZCStream& connection_stream();
};

namespace zc {

// The waits of the receive thread. Tests shorten them through
// zc_async_test_hooks.h; nothing else changes them.
struct AsyncTiming {
    int retry_sleep_ms = 1001;   // one sleep of the reconnect wait
    int retry_countdown = 30;    // sleeps beyond the first before a reconnect
    uint64_t response_cap = 64ull << 20;  // wire bytes of one pushed response
};
AsyncTiming async_timing();

// The writer takes the connection's compression and protocol mode (after
// every connect). Under `writing`.
void async_sync_writer(ZCAsync& a);
// The request (header, its table's rows, end marker) through the writer:
// 0 or the first failure's code. Takes `writing` and `lists`.
int async_send_request(ZCAsync& a);
// The receive thread's function.
void async_run(ZCAsync* a);
// Closes: stop flag, socket shut down, thread joined, close callback,
// everything released.
void async_close(ZCAsync* a);

}  // namespace zc
