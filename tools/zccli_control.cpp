// zccli force NAME VALUE, unforce NAME, control NAME VALUE [--feedback]:
// force a point's value (it holds it against its signal until unforced),
// clear the force, or send a control write (a command, or with --feedback
// the device's feedback) of the point's own type. Each reads the point back.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "zccli.h"
#include "zccli_args.h"
#include "zccli_format.h"
#include "zccli_session.h"
#include "zccli_status.h"
#include "zccli_time.h"

namespace zccli {

namespace {

// Prints the reason and the usage of all three subcommands on stderr and returns kExitUsage, so
// each check can end with `return usage(...)`.
int usage(const std::string& why) {
    std::fprintf(stderr,
                 "zccli: %s\nusage: zccli force NAME VALUE | unforce NAME | control NAME VALUE [--status S] "
                 "[--feedback]\n",
                 why.c_str());
    return kExitUsage;
}

// Accepts only text that strtod consumes completely and that gives a finite value: "12.5x" stops
// at 'x', "1e999" sets ERANGE, and "nan" or "inf" parse but fail isfinite.
bool parse_number(const std::string& text, double& out) {
    // strtod sets errno only on failure, so it is cleared first to keep an earlier error from
    // rejecting a good number.
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && errno == 0 && std::isfinite(out);
}

// Prints the point's current value when it can be read.
void show(ZCClient* client, const std::string& name) {
    const char* names[] = {name.c_str()};
    double t = 0, v = 0;
    short s = 0;
    int e = 0;
    // Prints nothing if either the call or the point's own code fails. The status goes through
    // unsigned short so a negative short still prints as four hex digits.
    if (zc2_get_value(client, 1, names, &t, &s, &v, &e) == 0 && e == 0)
        std::printf("%s = %s at %s, status %s (%s)\n", name.c_str(), format_value(v).c_str(), format_local(t).c_str(),
                    format_status(static_cast<unsigned short>(s)).c_str(), quality_text(static_cast<unsigned short>(s)));
}

// The outcome of a one-point call: the call's code, else the point's.
int finish(ZCClient* client, const std::string& what, const std::string& name, int rc, int item) {
    // A non-zero call code is reported ahead of the point's code. Callers start `item` at -1, so a
    // point code that the call leaves unwritten still counts as a failure.
    if (rc != 0 || item != 0) {
        report_failure((what + " " + name).c_str(), rc != 0 ? rc : item);
        return kExitFailed;
    }
    std::printf("%s %s: ok\n", what.c_str(), name.c_str());
    // The point is read back only after success.
    show(client, name);
    return kExitOk;
}

}  // namespace

// Takes exactly one name and one finite number; the name is upper-cased before it is sent as a
// one-element list.
int force(ZCClient* client, const Options&, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    double value = 0;
    if (!parse_args(in, {}, {}, args, error)) return usage(error);
    if (args.positional.size() != 2) return usage("force takes one NAME and one VALUE");
    if (!parse_number(args.positional[1], value)) return usage("bad value " + args.positional[1]);
    const std::string name = upper(args.positional[0]);
    const char* names[] = {name.c_str()};
    int item = -1;
    const int rc = zc2_force_tags(client, 1, names, &value, &item);
    return finish(client, "forcing", name, rc, item);
}

// Takes exactly one name; no value is parsed.
int unforce(ZCClient* client, const Options&, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    if (!parse_args(in, {}, {}, args, error)) return usage(error);
    if (args.positional.size() != 1) return usage("unforce takes one NAME");
    const std::string name = upper(args.positional[0]);
    const char* names[] = {name.c_str()};
    int item = -1;
    const int rc = zc2_clear_force_tags(client, 1, names, &item);
    return finish(client, "clearing the force of", name, rc, item);
}

// Takes one name, one finite value, an optional --status from 0 to 0xFFFF (default 0) and a
// --feedback switch that picks the feedback call instead of the command call.
int control(ZCClient* client, const Options& options, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    double value = 0;
    if (!parse_args(in, {"--status"}, {"--feedback"}, args, error)) return usage(error);
    if (args.positional.size() != 2) return usage("control takes one NAME and one VALUE");
    if (!parse_number(args.positional[1], value)) return usage("bad value " + args.positional[1]);
    int status = 0;
    if (!int_option(args, "--status", 0, 0xFFFF, status, error)) return usage(error);
    const std::string name = upper(args.positional[0]);
    // Looks up the point's type, because the control call sends the point's own type.
    const PointInfo info = point_info(client, options, {name})[0];
    std::vector<int> ids = {0};
    Group group = make_group({name});
    // Stops with kExitFailed, not a usage error, if the group cannot be built, the id lookup
    // fails, the id is not positive or the type is negative.
    if (!group || zc2_get_id_byname(client, group.get(), ids.data()) != 0 || ids[0] <= 0 || info.type < 0) {
        std::fprintf(stderr, "zccli: %s is not a point the server knows\n", name.c_str());
        return kExitFailed;
    }
    // The write is timestamped with the server's clock rather than the local one.
    const double now = server_now(client);
    const short st = static_cast<short>(status);
    int item = -1;
    const bool feedback = args.switches.count("--feedback") > 0;
    // Both calls take the same arguments, so the switch only chooses which function this single
    // expression calls.
    const int rc = (feedback ? zc2_ctrl_feedback : zc2_ctrl_command)(client, info.type, 1, ids.data(), &now, &st,
                                                                     &value, &item);
    return finish(client, feedback ? "control feedback to" : "control command to", name, rc, item);
}

}  // namespace zccli
