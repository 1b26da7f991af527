// zccli put NAME VALUE [--time T] [--status S] [--type AX|DX|I2|I4|R8]:
// writes one current value, then reads it back.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "zccli.h"
#include "zccli_args.h"
#include "zccli_format.h"
#include "zccli_session.h"
#include "zccli_status.h"
#include "zccli_time.h"

namespace zccli {

namespace {

// The order matches type numbers 0 to 4, and put indexes this array with r.type when printing.
const char* const kTypeNames[] = {"AX", "DX", "I2", "I4", "R8"};

// Matching ignores case, so "r8" gives 4. Any other text gives -1.
int type_of(const std::string& text) {
    for (int t = 0; t < 5; ++t)
        if (strcasecmp(text.c_str(), kTypeNames[t]) == 0) return t;
    return -1;
}

// A number, or for a digital point its set or reset text.
bool parse_value(const std::string& text, const PointInfo& info, double& out) {
    // For a digital point, the set and reset texts are tried first, ignoring case. If set_text is
    // "RUN", then "run" writes 1. Empty texts never match.
    if (info.type == 1 && !info.set_text.empty() && strcasecmp(text.c_str(), info.set_text.c_str()) == 0) {
        out = 1;
        return true;
    }
    if (info.type == 1 && !info.reset_text.empty() && strcasecmp(text.c_str(), info.reset_text.c_str()) == 0) {
        out = 0;
        return true;
    }
    errno = 0;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    // The whole text must be a number. "inf" and "nan" are refused by isfinite, and overflow is
    // refused through errno.
    return !text.empty() && end && *end == '\0' && errno == 0 && std::isfinite(out);
}

struct Request {
    std::string name;
    int type = -1;
    double time = 0, value = 0;
    int status = 0;
    PointInfo info;
};

int usage(const std::string& why) {
    std::fprintf(stderr, "zccli: %s\nusage: zccli put NAME VALUE [--time T] [--status S] [--type AX|DX|I2|I4|R8]\n",
                 why.c_str());
    return kExitUsage;
}

// Fills the request from the arguments and the schema; an exit code when
// it cannot be made, else -1.
int prepare(ZCClient* client, const Options& options, const Args& args, Request& r) {
    std::string error;
    if (args.positional.size() != 2) return usage("put takes one NAME and one VALUE");
    // Upper-cased so the name matches the form the schema and groups use.
    r.name = upper(args.positional[0]);
    // The entry stays unknown without a schema or when the server does not know the name.
    r.info = point_info(client, options, {r.name})[0];
    // --type overrides the schema's type. A bad --type value is caught on the next line.
    r.type = args.has("--type") ? type_of(args.value("--type")) : r.info.type;
    if (args.has("--type") && r.type < 0) return usage("bad --type " + args.value("--type"));
    // An unknown type with no --type is a failure, not a usage error, because the arguments were
    // well-formed.
    if (r.type < 0) {
        std::fprintf(stderr, "zccli: the type of %s is not known to the server; give --type\n", r.name.c_str());
        return kExitFailed;
    }
    // Parsed using the schema's info, so set and reset words work only when the schema knows the
    // point.
    if (!parse_value(args.positional[1], r.info, r.value)) return usage("bad value " + args.positional[1]);
    if (!int_option(args, "--status", 0, 0xFFFF, r.status, error)) return usage(error);
    // Relative times are measured from the server's clock, and the default is "now".
    if (!parse_time(args.value("--time", "now"), server_now(client), r.time, error)) return usage(error);
    // -1 tells put to go on. Any other return value is the exit code.
    return -1;
}

}  // namespace

int put(ZCClient* client, const Options& options, const std::vector<std::string>& in) {
    Args args;
    std::string error;
    if (!parse_args(in, {"--time", "--status", "--type"}, {}, args, error)) return usage(error);
    Request r;
    if (int code = prepare(client, options, args, r); code >= 0) return code;
    const char* names[] = {r.name.c_str()};
    // The status range 0 to 0xFFFF is narrowed to short. Values above 0x7FFF become negative but
    // keep their 16 bits.
    short status = static_cast<short>(r.status);
    int item = 0;
    int rc = zc2_write_value_tm_byname(client, r.type, 1, names, &r.time, &status, &r.value, &item);
    // rc is the code of the call and item is the error for the single item. Either one being
    // nonzero fails, and rc is reported first.
    if (rc != 0 || item != 0) {
        report_failure(("writing " + r.name).c_str(), rc != 0 ? rc : item);
        return kExitFailed;
    }
    std::printf("%s <- %s (%s) at %s: ok\n", r.name.c_str(), value_text(r.value, r.info).c_str(), kTypeNames[r.type],
                format_local(r.time).c_str());
    // Reads the value back. If the read fails, only its line is left out and the exit code stays
    // ok.
    Group group = make_group({r.name});
    double t = 0, v = 0;
    short s = 0;
    int e = 0;
    if (group && zc2_get_value_byname(client, group.get(), &t, &s, &v, &e) == 0 && e == 0)
        std::printf("%s = %s at %s, status %s (%s)\n", r.name.c_str(), value_text(v, r.info).c_str(),
                    format_local(t).c_str(), format_status(static_cast<unsigned short>(s)).c_str(),
                    quality_text(static_cast<unsigned short>(s)));
    return kExitOk;
}

}  // namespace zccli
