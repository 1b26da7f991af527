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
};

// False with a message in `error` for an unknown option or a bad value.
bool parse_options(int argc, char** argv, Options& out, std::string& error);
const char* usage_text();

}  // namespace zcsim
