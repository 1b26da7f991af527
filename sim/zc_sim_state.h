// Server-wide state shared by every session thread: the configuration, the
// fault switches, the clock and the statistics. Everything mutable is behind
// one mutex; sessions take snapshots.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "sim/zc_sim.h"

namespace zcsim {

class SimState {
public:
    explicit SimState(Config config);

    // Fixed for the server's life.
    const Config& config() const { return config_; }

    Faults faults() const;
    void set_faults(const Faults& f);

    uint32_t clock() const;
    void set_clock(int64_t t);

    Stats stats() const;
    void count_connection();
    void count_login(bool ok);
    void record_login(const uint8_t (&record)[100]);
    void record_compression(int byte);
    void count_request(uint32_t command, uint32_t kind);
    void count_time_request();
    // A table request with its "Option" text as received.
    void count_table_request(const std::string& table, const std::string& action, const std::string& option);
    void count_subscription_request();

private:
    const Config config_;
    mutable std::mutex mutex_;
    Faults faults_;
    int64_t fixed_clock_ = 0;
    Stats stats_;
};

}  // namespace zcsim
