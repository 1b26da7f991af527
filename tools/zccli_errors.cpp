// Result codes in words.
#include <cstdio>

#include "zccli.h"

namespace zccli {

// The switch names the known codes first. Any other code above ZC_RESOLVE_ERROR_BASE is a
// name-resolution failure, any other positive code is a refusal, and everything else is unknown.
const char* explain(int code) {
    switch (code) {
        case ZC_OK: return "success";
        case ZC_ERR_INVALID: return "invalid argument or failed local operation";
        case ZC_ERR_TIMEOUT: return "timed out";
        case ZC_ERR_CLOSED: return "the server closed the connection";
        case ZC_ERR_NO_OBJECT: return "no such object, or refused by the server";
        case ZC_ERR_NOT_AVAILABLE: return "not available on this server";
        case ZC_ERR_NO_MEMORY: return "out of memory";
        case ZC_ERR_COMM: return "communication failure; the connection is now broken";
        case ZC_ERR_NOT_CONNECTED: return "not connected; nothing was sent";
        default: break;
    }
    // This test runs before the `code > 0` test, so a code above the base is always reported as a
    // resolve failure, even when it is positive.
    if (code > ZC_RESOLVE_ERROR_BASE) return "host name could not be resolved";
    if (code > 0) return "refused by the server or the network (a login result or an errno value)";
    return "unknown result code";
}

// Writes one stderr line with the action, the raw code and its explanation.
void report_failure(const char* what, int code) {
    std::fprintf(stderr, "zccli: %s failed: %d (%s)\n", what, code, explain(code));
}

}  // namespace zccli
