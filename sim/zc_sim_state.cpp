/*
 * Holds the configuration, fixed at construction, and guards the fault switches, the fixed clock
 * and the counters with one mutex. Every getter returns a copy taken under the lock, so a caller's
 * snapshot is not changed by later setters.
 */
#include "sim/zc_sim_state.h"

#include <algorithm>
#include <ctime>

namespace zcsim {

// faults_ is declared after config_, so it reads the already moved-in configuration rather than
// the moved-from argument.
SimState::SimState(Config config) : config_(std::move(config)), faults_(config_.faults) {}

Faults SimState::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void SimState::set_faults(const Faults& f) {
    std::lock_guard lock(mutex_);
    faults_ = f;
}

uint32_t SimState::clock() const {
    std::lock_guard lock(mutex_);
    // A fixed clock of 0 means wall time, so set_clock(0) returns to the real clock; either value
    // is truncated to 32 bits.
    if (fixed_clock_ != 0) return static_cast<uint32_t>(fixed_clock_);
    return static_cast<uint32_t>(std::time(nullptr));
}

void SimState::set_clock(int64_t t) {
    std::lock_guard lock(mutex_);
    fixed_clock_ = t;
}

Stats SimState::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void SimState::count_connection() {
    std::lock_guard lock(mutex_);
    ++stats_.connections;
}

void SimState::count_login(bool ok) {
    std::lock_guard lock(mutex_);
    ++(ok ? stats_.logins_ok : stats_.logins_failed);
}

void SimState::record_login(const uint8_t (&record)[100]) {
    // The copy is made before locking, which keeps the critical section short.
    std::array<uint8_t, 100> copy;
    std::copy(std::begin(record), std::end(record), copy.begin());
    std::lock_guard lock(mutex_);
    stats_.login_records.push_back(copy);
}

void SimState::record_compression(int byte) {
    std::lock_guard lock(mutex_);
    stats_.compression_bytes_seen.insert(byte);
}

void SimState::count_request(uint32_t command, uint32_t kind) {
    std::lock_guard lock(mutex_);
    // A new command and kind pair starts at 0.
    ++stats_.requests[{command, kind}];
}

void SimState::count_table_request(const std::string& table, const std::string& action,
                                   const std::string& option) {
    std::lock_guard lock(mutex_);
    ++stats_.table_requests[{table, action}];
    // The stored option texts stop at kMaxTableOptionsKept, while the counts keep growing.
    if (stats_.table_options.size() < kMaxTableOptionsKept) stats_.table_options.push_back(option);
}

void SimState::count_subscription_request() {
    std::lock_guard lock(mutex_);
    ++stats_.subscription_requests;
}

void SimState::count_time_request() {
    std::lock_guard lock(mutex_);
    ++stats_.time_requests;
}

}  // namespace zcsim
