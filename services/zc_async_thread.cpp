// The receive thread of a subscription: sends the request, then reads every
// pushed response and hands it to the callback. When the connection fails
// it tells the callback (Errno -97), waits 31 x 1001 ms, reconnects, sends
// the request again and tells the callback (Errno -90); a response carrying
// a server error ends it for good.
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

#include "services/zc_async.h"
#include "table/zc_table_reader.h"
#include "table/zc_tablet.h"

namespace zc {
namespace {

constexpr int32_t kReadFailed = -97;
constexpr int32_t kResent = -90;

// Hands a response to the callback, which owns it from then on.
void deliver(ZCAsync& a, service_t* response) {
    try {
        a.callback(a.user, response);
    } catch (...) {
        // An application's exception must not end the receive thread.
    }
}

// Hands `response` (or a new empty one) with "Errno" set to `code`.
void notify(ZCAsync& a, service_t* response, int32_t code) {
    if (!response) response = zc2_new_request();
    if (!response) return;
    zc2_set_option_int(response, "Errno", code);
    deliver(a, response);
}

// One sleep of the reconnect wait; false when the handle is closing.
bool pause(ZCAsync& a, int ms) {
    std::unique_lock lock(a.pause_mutex);
    return !a.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return a.stop.load() != 0; });
}

// Reads one pushed response with its rows, within the response cap. 0 with
// `out` set; otherwise the failure's code, with `out` holding the response
// whose rows failed, or null when its header failed.
int read_response(ZCAsync& a, service_t*& out, bool& stopped, uint64_t cap) {
    out = nullptr;
    ZCBuffer& in = a.connection->buffer;
    a.reading.arm(cap);
    int rc = zc2_get_response(&in, &out);
    stopped = a.stop.load() != 0;
    if (rc == 0 && !stopped && out->table) rc = zc::read_rows_to_end(in, *out->table);
    a.reading.disarm();
    return rc;
}

// Marks the connection broken with `code` as its state; the socket is
// closed at once, so the server sees the subscription go.
void drop(ZCAsync& a, int code) {
    std::lock_guard w(a.writing);
    a.connection->mark_broken();
    a.connection->state = code != 0 ? code : ZCConnection::kBroken;
}

// Reconnects and sends the request again; 0 once it went out.
int resubscribe(ZCAsync& a) {
    {
        std::lock_guard w(a.writing);
        if (a.stop.load()) return -1;
        if (int rc = a.connection->reconnect(); rc != 0) return rc;
        async_sync_writer(a);
    }
    int rc = async_send_request(a);
    if (rc != 0) drop(a, rc);
    return rc;
}

// Reads responses until the connection fails (returns true: wait and
// reconnect), a server error ends the subscription or the handle closes
// (false).
bool receive(ZCAsync& a, int& countdown, const AsyncTiming& t) {
    while (!a.stop.load()) {
        service_t* response = nullptr;
        bool stopped = false;
        const int rc = read_response(a, response, stopped, t.response_cap);
        // Closing: a response whose header came is dropped, a failed header
        // read is the close itself; rows cut off by the close still reach the
        // callback below with -97.
        if (stopped && (rc == 0 || !response)) {
            zc2_free_response(response);
            return false;
        }
        if (rc != 0) {
            drop(a, rc);
            countdown = t.retry_countdown;
            notify(a, response, kReadFailed);
            std::printf("get response error %d\n", rc);
            std::fflush(stdout);
            return true;
        }
        const int32_t err = response->errnum;
        a.error.store(err);
        if (err != 0 || (response->table && response->table->row_count() > 0))
            deliver(a, response);
        else
            zc2_free_response(response);
        if (err != 0) {
            std::printf("response error %d\n", err);
            std::fflush(stdout);
            return false;
        }
    }
    return false;
}

void run(ZCAsync& a) {
    const AsyncTiming t = async_timing();
    const std::string host = a.connection->host;
    if (int rc = async_send_request(a); rc != 0) {
        a.error.store(rc);
        a.stop.store(1);
        std::printf("send request error %d\n", rc);
        std::fflush(stdout);
        return;
    }
    int countdown = t.retry_countdown;
    bool live = true;
    while (!a.stop.load() && live) {
        if (a.connection->state != ZCConnection::kReady) {
            if (!pause(a, t.retry_sleep_ms)) break;
            if (countdown > 0) {
                --countdown;
                continue;
            }
            countdown = t.retry_countdown;
            if (resubscribe(a) != 0) continue;
            notify(a, nullptr, kResent);
            std::printf("connect to %s success\n", host.c_str());
            std::fflush(stdout);
        }
        live = receive(a, countdown, t);
    }
}

}  // namespace

void async_run(ZCAsync* a) {
    try {
        run(*a);
    } catch (...) {
        // Out of memory: the subscription ends; the handle stays valid.
        a->error.store(-96);
        a->stop.store(1);
    }
}

}  // namespace zc
