/*
 * Turns the command line into Options. Two static tables map option names to actions: flags() set
 * a field, valued() parse the following argument and store it, returning false for a bad value.
 * parse_options walks argv once in order, so a later option overwrites an earlier one, except
 * --user, which appends, and --server-port, which keys by id. Numeric values go through
 * parse_number, which accepts decimal and 0x hexadecimal and rejects trailing text or values
 * outside the option's range.
 */
#include "sim/zcsim_options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>

namespace zcsim {
namespace {

// Decimal or 0x-hexadecimal, whole string, within [lo, hi].
bool parse_number(const std::string& s, long long lo, long long hi, long long& out) {
    // strtoll would read an empty string as 0 with end at the terminator, so it is refused here.
    if (s.empty()) return false;
    // Reset first because strtoll only sets errno on failure; ERANGE then rejects values past long
    // long.
    errno = 0;
    char* end = nullptr;
    // Base 0 picks the radix from the prefix: "0x50001" is hex, "10" decimal, and a leading 0
    // makes it octal, so "010" is 8.
    long long v = std::strtoll(s.c_str(), &end, 0);
    // The whole string must be consumed: "80abc" and "80 " both fail.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_gateway(const std::string& s, Gateway& g) {
    // Exact, case-sensitive names: "ISO" is unknown.
    static const std::map<std::string, Gateway> names = {
        {"none", Gateway::None}, {"iso", Gateway::Iso}, {"wall", Gateway::Wall}, {"wall2", Gateway::WallSecond}};
    auto it = names.find(s);
    if (it == names.end()) return false;
    g = it->second;
    return true;
}

using Flag = std::function<void(Options&)>;
using Valued = std::function<bool(Options&, const std::string&)>;

// Built once on first use and shared by every later call.
const std::map<std::string, Flag>& flags() {
    static const std::map<std::string, Flag> f = {
        {"--no-banner", [](Options& o) { o.config.banner = false; }},
        {"--no-hs", [](Options& o) { o.config.hs = false; }},
        {"--trace", [](Options& o) { o.config.trace = true; }},
        {"--print-port", [](Options& o) { o.print_port = true; }},
        {"--fault-stall", [](Options& o) { o.config.faults.stall = true; }},
        {"--fault-magic", [](Options& o) { o.config.faults.wrong_magic = true; }},
        {"--fault-count", [](Options& o) { o.config.faults.wrong_count = true; }},
        {"--fault-end", [](Options& o) { o.config.faults.wrong_end = true; }},
        {"--fault-compression", [](Options& o) { o.config.faults.bad_compression = true; }},
        {"--fault-error", [](Options& o) { o.config.faults.error_reply = true; }},
        {"--fault-silent", [](Options& o) { o.config.faults.silent = true; }},
        {"--no-database-class", [](Options& o) { o.config.plant_switches.no_database_class = true; }},
        {"--child-kind17", [](Options& o) { o.config.plant_switches.child_kind17 = true; }},
        {"--child-code255", [](Options& o) { o.config.plant_switches.child_code255 = true; }},
        {"--idname-negative", [](Options& o) { o.config.plant_switches.idname_negative = true; }},
        {"--help", [](Options& o) { o.help = true; }},
    };
    return f;
}

const std::map<std::string, Valued>& valued() {
    static const std::map<std::string, Valued> v = {
        {"--port", [](Options& o, const std::string& s) {
             long long n;
             // 0 is accepted and means any free port.
             if (!parse_number(s, 0, 65535, n)) return false;
             o.config.port = static_cast<uint16_t>(n);
             o.port_given = true;
             return true;
         }},
        {"--bind", [](Options& o, const std::string& s) { o.config.bind = s; return true; }},
        {"--version", [](Options& o, const std::string& s) {
             long long n;
             // The full unsigned 32-bit range fits in long long, so 0xFFFFFFFF casts unchanged.
             if (!parse_number(s, 0, 0xFFFFFFFFLL, n)) return false;
             o.config.server_version = static_cast<uint32_t>(n);
             o.version_given = true;
             return true;
         }},
        {"--user", [](Options& o, const std::string& s) {
             // Splits at the first colon: "a:b:c" gives name "a" and password "b:c", "a:" an empty
             // password, and ":b" is refused.
             auto colon = s.find(':');
             if (colon == std::string::npos || colon == 0) return false;
             if (!o.users_given) o.config.users.clear();  // the first --user replaces the defaults
             o.users_given = true;
             o.config.users.push_back({s.substr(0, colon), s.substr(colon + 1)});
             return true;
         }},
        {"--gateway", [](Options& o, const std::string& s) { return parse_gateway(s, o.config.gateway); }},
        {"--compress", [](Options& o, const std::string& s) {
             long long n;
             if (!parse_number(s, 0, 2, n)) return false;
             o.config.reply_compression = static_cast<int>(n);
             return true;
         }},
        {"--clock", [](Options& o, const std::string& s) {
             long long n;
             if (!parse_number(s, 0, 0xFFFFFFFFLL, n)) return false;
             o.clock = n;
             return true;
         }},
        {"--plant", [](Options& o, const std::string& s) { o.plant_file = s; return !s.empty(); }},
        {"--server-id", [](Options& o, const std::string& s) {
             long long n;
             // Ids are capped at 0x7FFF, the same range --server-port accepts.
             if (!parse_number(s, 0, 0x7FFF, n)) return false;
             o.config.server_id = static_cast<int>(n);
             return true;
         }},
        {"--server-port", [](Options& o, const std::string& s) {
             long long id, port;
             // "3=5051" maps server 3 to port 5051; port 0 is refused here, and a repeated id
             // overwrites its earlier port.
             auto eq = s.find('=');
             if (eq == std::string::npos || !parse_number(s.substr(0, eq), 0, 0x7FFF, id) ||
                 !parse_number(s.substr(eq + 1), 1, 65535, port))
                 return false;
             o.config.server_ports[static_cast<int>(id)] = static_cast<uint16_t>(port);
             return true;
         }},
        {"--table-batch", [](Options& o, const std::string& s) {
             long long n;
             // At most 1 << 20, that is 1048576 rows per batch, and at least 1.
             if (!parse_number(s, 1, 1 << 20, n)) return false;
             o.config.table_batch_rows = static_cast<size_t>(n);
             return true;
         }},
        {"--fault-close-after", [](Options& o, const std::string& s) {
             long long n;
             // Capped at 1 << 30 so the value fits the int field.
             if (!parse_number(s, 0, 1LL << 30, n)) return false;
             o.config.faults.close_after_bytes = static_cast<int>(n);
             return true;
         }},
    };
    return v;
}

}  // namespace

bool parse_options(int argc, char** argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Flags take no value, so in "--trace x" the x is looked up as the next option and fails
        // as unknown.
        if (auto f = flags().find(arg); f != flags().end()) {
            f->second(out);
            continue;
        }
        auto v = valued().find(arg);
        if (v == valued().end()) {
            error = "unknown option " + arg;
            return false;
        }
        // A valued option as the last argument fails; otherwise the next entry is taken verbatim,
        // so "--bind --trace" binds to "--trace".
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        std::string value = argv[++i];
        // Parsing stops at the first bad value; fields set by earlier options stay in out.
        if (!v->second(out, value)) {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    // --help only sets a field; the caller decides to print usage and exit.
    return true;
}

const char* usage_text() {
    // Kept by hand beside the tables above: a new option needs its own line here.
    return "usage: zcsim [options]\n"
           "  --port N              listen port (0: any free port; default 0)\n"
           "  --bind ADDR           listen address (default 127.0.0.1)\n"
           "  --print-port          print the bound port on one line when ready\n"
           "  --version V           server version, hex (0x50001) or decimal\n"
           "  --no-banner           greeting without the product banner\n"
           "  --no-hs               greeting without \"hs\" (4-byte timestamps)\n"
           "  --user NAME:PASSWORD  a login (repeatable; replaces sis:deveruzer and guest:)\n"
           "  --gateway MODE        iso, wall, or wall2 (refuses the first wall exchange)\n"
           "  --compress 0|1|2      reply compression: none, LZ4 frame, LZ4 block\n"
           "  --clock T             fixed server time in seconds since 1970\n"
           "  --trace               print each request on stderr\n"
           "  --table-batch N       rows per batch of a table response (default 1000)\n"
           "  --fault-close-after N close after N bytes of each reply\n"
           "  --fault-stall         read requests, never answer\n"
           "  --fault-magic | --fault-count | --fault-end   alter the reply frame\n"
           "  --fault-compression   reply blocks with compression byte 3\n"
           "  --fault-error         answer every request with the error reply\n"
           "  --fault-silent        send no greeting (behave as an iso gateway)\n"
           "  --plant FILE          plant description (JSON); default: the built-in plant\n"
           "  --server-id N         which server of the plant this is (default: the first);\n"
           "                        without --port it listens on that server's port\n"
           "  --server-port ID=PORT port announced for server ID in the server list (repeatable)\n"
           "  --no-database-class   scheme without its database class (kind 1)\n"
           "  --child-kind17        child lists start with an entry of kind 17\n"
           "  --child-code255       child lists carry a marker 255 entry after the first child\n"
           "  --idname-negative     id-name lists carry an entry with id -1 after the first child\n"
           "Runs until SIGINT or SIGTERM.\n";
}

}  // namespace zcsim
