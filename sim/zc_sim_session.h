// One client connection on the server side: handshake (greeting and login,
// or a gateway's byte exchange), then binary commands one at a time until
// the client goes away or the server drops it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/zc_sim_handlers.h"
#include "sim/zc_sim_stream.h"
#include "transport/zc_buffer.h"

namespace zcsim {

struct TableService;
struct TableResponse;
struct TableRequest;
struct TableContext;
class Subscription;

class Session {
public:
    // `tables` may be null (no usable plant): table requests are then
    // answered with an error.
    Session(int fd, int id, SimState& state, const HandlerRegistry& handlers, const TableService* tables);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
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
    TableContext table_context(const Faults& faults);
    // A request with "Async" = "1", and the wait between requests of a
    // subscribed connection, which pushes changes meanwhile
    // (zc_sim_subscription_session.cpp).
    bool serve_async(const TableRequest& request, const Faults& faults);
    bool await_request();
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
    std::unique_ptr<Subscription> subscription_;
    int wake_fd_ = -1;  // an eventfd written on every value write
};

}  // namespace zcsim
