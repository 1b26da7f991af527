// Command-line options of the zcsim executable.
#pragma once

#include <string>

#include "sim/zc_sim.h"

namespace zcsim {

struct Options {
    Config config;
    bool print_port = false;
    int64_t clock = 0;
    bool help = false;
    bool users_given = false;
    std::string plant_file;  // --plant; empty: the built-in plant
    bool port_given = false;
    bool version_given = false;
};

// False with a message in `error` for an unknown option or a bad value.
bool parse_options(int argc, char** argv, Options& out, std::string& error);
const char* usage_text();
// Loads --plant into the configuration and takes this server's port (when
// --port is not given but --plant or --server-id is) and version (when
// --version is not given) from its entry in the plant. False with a message
// when the plant cannot be used.
bool resolve_plant(Options& options, std::string& error);

}  // namespace zcsim
