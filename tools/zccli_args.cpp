/*
 * Splits a subcommand's words into options with a value, switches and positional words. parse_args
 * fills an Args once; value() and int_option then read it. An option given more than once keeps
 * its last value in `values`, and all of its values in `every`. int_option leaves `out` alone when
 * the option is absent, so the caller's default survives.
 */
#include "zccli_args.h"

#include <cerrno>
#include <cstdlib>

namespace zccli {

std::string Args::value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
}

bool parse_args(const std::vector<std::string>& in, const std::set<std::string>& valued,
                const std::set<std::string>& switches, Args& out, std::string& error) {
    bool options_done = false;
    for (size_t i = 0; i < in.size(); ++i) {
        const std::string& word = in[i];
        // Words shorter than three characters, or not starting with "--", are positional, so "-5"
        // stays a value. After the first "--", every word, including another "--", is positional.
        if (options_done || word.size() < 3 || word.compare(0, 2, "--") != 0) {
            if (word == "--" && !options_done) { options_done = true; continue; }
            out.positional.push_back(word);
            continue;
        }
        // The split is at the first '=', so "--to=a=b" gives the name "--to" and the value "a=b".
        size_t eq = word.find('=');
        std::string name = word.substr(0, eq);
        if (switches.count(name)) {
            if (eq != std::string::npos) { error = name + " takes no value"; return false; }
            out.switches.insert(name);
        } else if (valued.count(name)) {
            if (eq != std::string::npos) out.values[name] = word.substr(eq + 1);
            else if (i + 1 < in.size()) out.values[name] = in[++i];
            else { error = name + " needs a value"; return false; }
            out.every[name].push_back(out.values[name]);
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    return true;
}

bool int_option(const Args& args, const std::string& name, int lo, int hi, int& out, std::string& error) {
    auto it = args.values.find(name);
    if (it == args.values.end()) return true;
    errno = 0;
    char* end = nullptr;
    // Base 0 accepts hex and octal, so "010" is 8. Overflow sets errno, and any trailing text such
    // as "60s" is rejected.
    long v = std::strtol(it->second.c_str(), &end, 0);
    if (errno != 0 || end == it->second.c_str() || *end != '\0' || v < lo || v > hi) {
        error = "bad value for " + name + ": " + it->second + " (" + std::to_string(lo) + " to " +
                std::to_string(hi) + ")";
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

}  // namespace zccli
