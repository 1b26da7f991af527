// Subscriptions on a session: the first "Async" request starts the stream,
// later ones add or remove points; between requests the session waits on
// the socket and on value writes at once, and pushes what changed.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "sim/zc_sim_session.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_subscription.h"
#include "sim/zc_sim_table.h"

namespace zcsim {
namespace {

// Signals move with the server clock's seconds; a write wakes the wait at
// once.
constexpr int kTickMs = 250;

}  // namespace

Session::~Session() {
    if (wake_fd_ >= 0) {
        if (tables_) tables_->values->unwatch(wake_fd_);
        ::close(wake_fd_);
    }
}

bool Session::serve_async(const TableRequest& req, const Faults& faults) {
    TableContext ctx = table_context(faults);
    TableResponse out;
    if (!subscription_) {
        auto sub = std::make_unique<Subscription>();
        TableResponse failure;
        if (!sub->start(ctx, req, out, failure)) return send_table(failure, faults);
        wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wake_fd_ < 0) return false;
        tables_->values->watch(wake_fd_);
        subscription_ = std::move(sub);
    } else {
        subscription_->change(ctx, req, out);
    }
    state_.count_subscription_request();
    return out.rows.empty() || send_table(out, faults);
}

bool Session::await_request() {
    for (;;) {
        if (buffer_.available() > 0) return true;
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int n = ::poll(p, 2, kTickMs);
        if (n < 0 && errno != EINTR) return false;
        if (n > 0 && (p[1].revents & POLLIN)) {
            uint64_t count = 0;
            (void)!::read(wake_fd_, &count, sizeof count);
        }
        const Faults faults = state_.faults();
        TableContext ctx = table_context(faults);
        TableResponse changed = subscription_->changes(ctx);
        if (!changed.rows.empty() && !send_table(changed, faults)) return false;
        if (n > 0 && p[0].revents != 0) return true;  // a request, or the end: the read tells
    }
}

}  // namespace zcsim
