// Arguments of a subcommand: options with a value (--from T or --from=T),
// switches (--csv), and positional words. "--" ends the options, and a word
// such as -5 is positional (a negative value, not an option).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zccli {

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;  // by option name, "--from"; the last one given
    std::map<std::string, std::vector<std::string>> every;  // each value given, in order
    std::set<std::string> switches;

    bool has(const std::string& name) const { return values.count(name) || switches.count(name); }
    // The option's value, or `fallback` when it was not given.
    std::string value(const std::string& name, const std::string& fallback = "") const;
};

// False with a reason in `error` for an unknown option, a missing value, or
// a switch given a value.
bool parse_args(const std::vector<std::string>& in, const std::set<std::string>& valued,
                const std::set<std::string>& switches, Args& out, std::string& error);

// The option as a whole number in [lo, hi]; `out` untouched when absent.
bool int_option(const Args& args, const std::string& name, int lo, int hi, int& out, std::string& error);

}  // namespace zccli
