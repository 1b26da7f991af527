// zccli [options] <subcommand> [arguments]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zccli.h"

namespace {

// Prints the fixed option synopsis, then one line per registered subcommand with its name padded
// to ten columns. Help goes to stdout and error output goes to stderr.
void usage(FILE* out) {
    std::fprintf(out,
                 "usage: zccli [--host H] [--port P] [--user U] [--password W] [--gateway iso|wall]\n"
                 "             [--compress] [--timeout S] <subcommand> [arguments]\n"
                 "subcommands:\n");
    for (const zccli::Subcommand& s : zccli::subcommands()) std::fprintf(out, "  %-10s %s\n", s.name, s.summary);
}

// Accepts only a whole base-10 number within [lo, hi] and leaves out unchanged otherwise. For
// example, "80x", an empty string and, for the port, "0" all fail.
bool to_int(const char* s, int lo, int hi, int& out) {
    // strtol sets errno only on overflow, so errno must be cleared first to tell an overflow from
    // an earlier error.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Fills the options; returns the index of the subcommand name, or -1 after
// printing what is wrong.
int parse(int argc, char** argv, zccli::Options& o) {
    int i = 1;
    // Options are read only while arguments start with "--". The first other argument is the
    // subcommand name, so anything after it belongs to the subcommand.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        std::string opt = argv[i];
        // --compress and --help take no value, so they are handled before the check for a
        // following value.
        if (opt == "--compress") { o.compress = true; continue; }
        if (opt == "--help") { usage(stdout); std::exit(zccli::kExitOk); }
        if (i + 1 >= argc) { std::fprintf(stderr, "zccli: %s needs a value\n", opt.c_str()); return -1; }
        // The next argument is taken as the value even if it starts with "--", so "--host --port"
        // sets the host to "--port".
        const char* v = argv[++i];
        bool ok = true;
        if (opt == "--host") o.host = v;
        else if (opt == "--port") ok = to_int(v, 1, 65535, o.port);
        else if (opt == "--timeout") ok = to_int(v, 0, 3600, o.timeout);
        else if (opt == "--user") o.user = v;
        else if (opt == "--password") o.password = v;
        else if (opt == "--gateway") { o.gateway = v; ok = o.gateway == "iso" || o.gateway == "wall"; }
        else { std::fprintf(stderr, "zccli: unknown option %s\n", opt.c_str()); return -1; }
        if (!ok) { std::fprintf(stderr, "zccli: bad value for %s: %s\n", opt.c_str(), v); return -1; }
    }
    // A port of 0 means none was given, because to_int never stores 0 here (its range starts at
    // 1).
    if (o.port == 0) { std::fprintf(stderr, "zccli: --port is required\n"); return -1; }
    if (i >= argc) { std::fprintf(stderr, "zccli: no subcommand\n"); return -1; }
    return i;
}

}  // namespace

int main(int argc, char** argv) {
    zccli::Options options;
    int at = parse(argc, argv, options);
    if (at < 0) {
        usage(stderr);
        return zccli::kExitUsage;
    }
    const zccli::Subcommand* sub = zccli::find_subcommand(argv[at]);
    if (!sub) {
        std::fprintf(stderr, "zccli: unknown subcommand %s\n", argv[at]);
        usage(stderr);
        return zccli::kExitUsage;
    }
    // The arguments after the subcommand name are passed on in order.
    std::vector<std::string> args(argv + at + 1, argv + argc);
    // Set before connect, which receives the options.
    options.load_scheme = sub->needs_scheme;
    ZCClient* client = zccli::connect(options);
    // If the connection fails, the subcommand is not run.
    if (!client) return zccli::kExitFailed;
    int rc = sub->run(client, options, args);
    // The client is closed whatever the subcommand returned, and its code becomes the exit status.
    zc2_close(client);
    return rc;
}
