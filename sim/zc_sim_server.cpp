// The listener and the session threads: one thread per client connection,
// an accept loop on poll() with a wake-up pipe so stop() is prompt, and
// shutdown() of every client socket to wake sessions blocked in recv/send.
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "sim/zc_sim.h"
#include "sim/zc_sim_handlers.h"
#include "sim/zc_sim_history.h"
#include "sim/zc_sim_history_handlers.h"
#include "sim/zc_sim_net.h"
#include "sim/zc_sim_plant_service.h"
#include "sim/zc_sim_session.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_table.h"
#include "sim/zc_sim_value_handlers.h"
#include "sim/zc_sim_values.h"
#include "sim/zc_sim_write_handlers.h"

namespace zcsim {

// The constructor registers the time handlers always. The plant-dependent handlers and table
// services are registered only when the plant loads, and start() refuses with EINVAL when it does
// not.
struct Server::Impl {
    struct Slot {
        std::thread thread;
        int fd = -1;  // -1 once the session closed it (guarded by mutex)
        // Set by the session thread under mutex. reap_finished joins only slots that have this
        // flag.
        bool done = false;
    };

    explicit Impl(Config config) : state(std::move(config)) {
        register_time_handlers(registry);
        // Returns null on failure, and plant_error receives its message.
        plant = make_plant_service(state.config(), plant_error);
        if (plant) register_schema_handlers(registry, plant);
        if (plant) register_value_handlers(registry, plant, values);
        if (plant) register_history_handlers(registry, plant, history);
        if (plant) register_write_handlers(registry, {plant, history, alarms});
        // The table services hold the same shared stores as the command handlers, so both paths
        // work on one set of values, history and alarms.
        if (plant) {
            tables = std::make_unique<TableService>();
            tables->plant = plant;
            tables->values = values;
            tables->history = history;
            tables->alarms = alarms;
            register_table_selects(tables->registry);
            register_table_sql(tables->registry);
            register_table_archive(tables->registry);
            register_table_edits(tables->registry);
            register_table_updates(tables->registry);
            register_table_alarms(tables->registry);
        }
    }

    void accept_loop();
    void start_session(int fd);
    void run_session(Slot* slot, int fd, int id);
    void reap_finished();
    void stop();

    SimState state;
    HandlerRegistry registry;
    std::shared_ptr<PlantService> plant;  // null when the plant is unusable
    std::string plant_error;
    std::shared_ptr<CurrentValues> values = std::make_shared<CurrentValues>();
    std::shared_ptr<HistoryStore> history = std::make_shared<HistoryStore>();
    std::shared_ptr<AlarmStore> alarms = std::make_shared<AlarmStore>();
    std::unique_ptr<TableService> tables;  // null when the plant is unusable
    int listen_fd = -1;
    int wake[2] = {-1, -1};
    uint16_t port = 0;
    bool running = false;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::mutex mutex;
    // List nodes keep their addresses when other slots are added, removed or spliced, so each
    // session's Slot pointer stays valid until its thread is joined.
    std::list<Slot> slots;
    int next_id = 0;
};

void Server::Impl::accept_loop() {
    while (!stopping) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        // The 500 ms timeout lets finished sessions be reaped even when no connection arrives.
        int r = ::poll(fds, 2, 500);
        reap_finished();
        if (r < 0 && errno != EINTR) return;
        // EINTR and timeouts both loop again and recheck stopping.
        if (r <= 0) continue;
        // Any activity on the wake pipe means stop() has been called.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        net::send_without_delay(fd);
        start_session(fd);
    }
}

// The connection is counted before the stopping check, so a socket accepted during shutdown is
// counted and then closed.
void Server::Impl::start_session(int fd) {
    state.count_connection();
    std::lock_guard lock(mutex);
    if (stopping) {
        ::close(fd);
        return;
    }
    Slot& slot = slots.emplace_back();
    slot.fd = fd;
    try {
        // Session ids start at 1. If the thread cannot be created, the socket is closed and the
        // empty slot removed.
        slot.thread = std::thread(&Impl::run_session, this, &slot, fd, ++next_id);
    } catch (...) {
        ::close(fd);
        slots.pop_back();
    }
}

// The Session is destroyed before the socket closes. The close and fd = -1 happen under mutex, so
// stop() and drop_connections never shut down a descriptor number that has been closed and
// possibly reused.
void Server::Impl::run_session(Slot* slot, int fd, int id) {
    {
        Session session(fd, id, state, registry, tables.get());
        session.run();
    }
    std::lock_guard lock(mutex);
    ::close(fd);
    slot->fd = -1;
    slot->done = true;
}

// Joins the threads of sessions that have ended (only the accept loop
// removes slots while the server runs).
void Server::Impl::reap_finished() {
    // Finished slots are moved out under the lock and joined outside it, because an ending session
    // thread needs mutex for its last step.
    std::list<Slot> finished;
    {
        std::lock_guard lock(mutex);
        for (auto it = slots.begin(); it != slots.end();) {
            auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), slots, it);
            it = next;
        }
    }
    for (Slot& s : finished) s.thread.join();
}

// The order matters. Joining the acceptor first means no new session can start, and shutting down
// each open socket wakes sessions blocked in recv or send, so the joins that follow can finish.
void Server::Impl::stop() {
    if (!running) return;
    stopping = true;
    char b = 1;
    (void)!::write(wake[1], &b, 1);
    acceptor.join();
    ::close(listen_fd);
    std::list<Slot> all;
    {
        std::lock_guard lock(mutex);
        for (Slot& s : slots)
            if (s.fd >= 0) ::shutdown(s.fd, SHUT_RDWR);
        all.splice(all.end(), slots);  // slots stay put: sessions hold pointers to them
    }
    for (Slot& s : all) s.thread.join();
    ::close(wake[0]);
    ::close(wake[1]);
    listen_fd = wake[0] = wake[1] = -1;
    running = false;
}

Server::Server(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() { stop(); }

// Returns 0 or an errno-style code: EALREADY if already running, EINVAL without a usable plant, or
// the error from listening, the pipe or the thread.
int Server::start() {
    Impl& m = *impl_;
    if (m.running) return EALREADY;
    if (!m.plant) return EINVAL;
    int err = net::listen_on(m.state.config().bind, m.state.config().port, m.listen_fd);
    if (err != 0) return err;
    if (::pipe2(m.wake, O_CLOEXEC) != 0) {
        err = errno;
        ::close(m.listen_fd);
        return err;
    }
    // Reads back the port actually bound, so the plant's entry for this server carries the real
    // port.
    m.port = net::local_port(m.listen_fd);
    m.plant->model->set_server_port(m.plant->server_id, m.port);
    m.stopping = false;
    try {
        m.acceptor = std::thread(&Impl::accept_loop, &m);
    } catch (...) {
        ::close(m.listen_fd);
        ::close(m.wake[0]);
        ::close(m.wake[1]);
        // On failure running stays false, so stop() does nothing afterwards.
        return EAGAIN;
    }
    m.running = true;
    return 0;
}

uint16_t Server::port() const { return impl_->port; }

void Server::stop() { impl_->stop(); }

void Server::set_faults(const Faults& f) { impl_->state.set_faults(f); }

// Closes client connections but keeps listening. Their sessions end on their own, and the accept
// loop reaps them.
void Server::drop_connections() {
    std::lock_guard lock(impl_->mutex);
    for (auto& s : impl_->slots)
        if (s.fd >= 0) ::shutdown(s.fd, SHUT_RDWR);
}

Stats Server::stats() const { return impl_->state.stats(); }

uint32_t Server::clock() const { return impl_->state.clock(); }

void Server::set_clock(int64_t t) { impl_->state.set_clock(t); }

HandlerRegistry& Server::handlers() { return impl_->registry; }

std::shared_ptr<HistoryStore> Server::history() const { return impl_->history; }
std::shared_ptr<CurrentValues> Server::values() const { return impl_->values; }

std::string Server::plant_error() const { return impl_->plant_error; }

std::shared_ptr<PlantModel> Server::plant() const {
    return impl_->plant ? impl_->plant->model : nullptr;
}

// Does nothing when the plant failed to load.
void Server::set_server_port(int id, uint16_t port) {
    if (impl_->plant) impl_->plant->model->set_server_port(id, port);
}

}  // namespace zcsim
