// zcsim: runs the simulator until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/zc_sim.h"
#include "sim/zcsim_options.h"

// Exit code 2 for bad options or an unusable plant, 1 when listening fails, 0 after --help or a
// stop signal.
int main(int argc, char** argv) {
    zcsim::Options options;
    std::string error;
    if (!zcsim::parse_options(argc, argv, options, error)) {
        std::fprintf(stderr, "zcsim: %s\n%s", error.c_str(), zcsim::usage_text());
        return 2;
    }
    if (options.help) {
        std::fputs(zcsim::usage_text(), stdout);
        return 0;
    }
    if (!zcsim::resolve_plant(options, error)) {
        std::fprintf(stderr, "zcsim: %s\n", error.c_str());
        return 2;
    }
    // Block the stop signals before any thread starts, so every thread
    // inherits the mask and only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    zcsim::Server server(options.config);
    // A clock of 0 leaves the server's own clock in place.
    if (options.clock != 0) server.set_clock(options.clock);
    if (int err = server.start(); err != 0) {
        std::fprintf(stderr, "zcsim: cannot listen on %s:%u: %s\n", options.config.bind.c_str(),
                     options.config.port, std::strerror(err));
        return 1;
    }
    // Printed alone on stdout so a caller that passed --port 0 learns the port actually bound.
    if (options.print_port) std::printf("%u\n", server.port());
    std::fprintf(stderr, "zcsim: listening on %s:%u, version 0x%X\n", options.config.bind.c_str(),
                 server.port(), options.config.server_version);
    // Flushed because stdout may be a pipe whose buffer would otherwise hold the port line until
    // exit.
    std::fflush(stdout);
    int sig = 0;
    // Blocks here until SIGINT or SIGTERM arrives; sig tells which, for the stop message.
    sigwait(&stop_signals, &sig);
    server.stop();
    std::fprintf(stderr, "zcsim: stopped (%s)\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
