// The subcommand table: add a line here and a file for each new subcommand.
#include "zccli.h"

namespace zccli {

const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> table = {
        {"info", "server version, protocol level, time format and server time", info},
    };
    return table;
}

const Subcommand* find_subcommand(const std::string& name) {
    for (const Subcommand& s : subcommands())
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace zccli
