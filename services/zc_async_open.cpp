// Opening and closing a subscription.
#include <sys/socket.h>

#include <fcntl.h>

#include <mutex>
#include <new>

#include "connection/zc_client.h"
#include "services/zc_async.h"
#include "services/zc_async_open.h"

namespace zc {
namespace {

constexpr int kMaxSubscriptionTimeout = 30;  // seconds

// A connection of its own to the primary server, with the client's login
// and options; null when none can be made.
std::unique_ptr<ZCConnection> own_connection(const ZCClient& client) {
    const ZCConnection& primary = *client.primary;
    auto c = ZCConnection::create(primary.host.c_str(), static_cast<uint32_t>(client.options), primary.port,
                                  client.timeout, client.user.c_str(), client.password.c_str());
    if (!c || c->open() != 0) return nullptr;
    // A blocked read ends after at most 30 s, so a dead peer is noticed.
    if (c->timeout > kMaxSubscriptionTimeout) {
        c->timeout = kMaxSubscriptionTimeout;
        c->endpoint.timeout = kMaxSubscriptionTimeout;
        if (c->endpoint.fd >= 0) {
            const int flags = ::fcntl(c->endpoint.fd, F_GETFL, 0);
            if (flags >= 0) ::fcntl(c->endpoint.fd, F_SETFL, flags | O_NONBLOCK);
        }
    }
    return c;
}

// The request's keys become the subscribed sets.
void take_keys(ZCAsync& a) {
    std::lock_guard l(a.lists);
    const service_t& r = *a.request;
    a.ids.insert(r.int_keys.begin(), r.int_keys.end());
    if (r.int_keys.empty())
        for (const char* t : r.text_keys) a.names.insert(t ? t : "");
}

}  // namespace

ZCAsync* open_async(ZCClient& client, service_t* request, ZCAsyncCallback callback, void* user, int& error,
                    bool& request_taken) {
    request_taken = false;
    if (!client.primary || !client.primary->ready()) {
        error = ZC_ERR_NOT_CONNECTED;
        return nullptr;
    }
    std::unique_ptr<ZCConnection> connection = own_connection(client);
    if (!connection) {
        error = ZC_ERR_NOT_CONNECTED;
        return nullptr;
    }
    zc2_set_option(request, "Async", "1");
    zc2_set_option(request, "Action", "Select");
    std::unique_ptr<ZCAsync> a(new ZCAsync(std::move(connection)));
    a->request = request;
    request_taken = true;
    a->callback = callback;
    a->user = user;
    async_sync_writer(*a);
    a->thread = std::thread(async_run, a.get());
    if (a->stop.load() == 0) {
        take_keys(*a);
        return a.release();
    }
    const int32_t e = a->error.load();
    error = e != 0 ? e : -1;
    async_close(a.release());
    return nullptr;
}

void async_close(ZCAsync* a) {
    a->stop.store(1);
    {
        std::lock_guard p(a->pause_mutex);
    }
    a->wake.notify_all();
    {
        // Wakes a read blocked in the thread; the socket itself is closed
        // by the thread's owner below, once the thread is gone.
        std::lock_guard w(a->writing);
        if (a->connection->endpoint.fd >= 0) ::shutdown(a->connection->endpoint.fd, SHUT_RDWR);
    }
    if (a->thread.joinable()) a->thread.join();
    if (a->close_callback) a->close_callback(a->user);
    a->close_callback = nullptr;
    delete a;
}

}  // namespace zc
