// Readiness waits with poll, resumed after signals with the time left.
#include "transport/zc_socket_wait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

int zc_poll_wait(int fd, short events, int ms) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    int left = ms;
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, left);
        if (n > 0) return 1;
        if (n == 0) return 0;
        if (errno != EINTR) return -1;
        if (ms < 0) continue;
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A deadline already passed gives 0, so poll checks once more without waiting and then
        // reports a timeout.
        left = rest.count() > 0 ? static_cast<int>(rest.count()) : 0;
    }
}
