// One client connection on the server side: handshake (greeting and login,
// or a gateway's byte exchange), then binary commands one at a time until
// the client goes away or the server drops it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/zc_sim_handlers.h"
#include "sim/zc_sim_stream.h"
#include "transport/zc_buffer.h"

namespace zcsim {

struct TableService;
struct TableResponse;

class Session {
public:
    // `tables` may be null (no usable plant): table requests are then
    // answered with an error.
    Session(int fd, int id, SimState& state, const HandlerRegistry& handlers, const TableService* tables);
    // Returns when the connection has ended; never throws. The caller
    // closes the descriptor.
    void run();

private:
    bool open();
    bool greet_and_login();
    bool read_login_record(uint8_t (&record)[100]);
    void after_handshake();
    void serve();
    int read_head(uint8_t first, Request& req);
    // A table request whose first byte has been read (zc_sim_table_session.cpp).
    bool serve_table(uint8_t first);
    bool send_table(const TableResponse& response, const Faults& faults);
    Outcome dispatch(const Request& req, Reply& reply);
    bool drain_message();
    bool send(const Reply& reply, const Faults& faults);
    bool send_framed(const std::vector<uint8_t>& bytes, const Faults& faults);
    bool send_bad_compression(const std::vector<uint8_t>& bytes);
    bool send_acknowledged(const std::vector<uint8_t>& bytes);
    void trace(const Request& req, const char* what) const;

    int fd_;
    SimState& state_;
    const HandlerRegistry& handlers_;
    const TableService* tables_;
    SimStream stream_;
    ZCBuffer buffer_;
    Peer peer_;
};

}  // namespace zcsim
