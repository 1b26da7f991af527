// Server handles: client handles under their second-generation names.
#include "api3/zc3_types.h"

extern "C" {

ZC_API ZCClient* zc3_open_server(const char* host, int port, const char* user, const char* password, int timeout,
                                 int /*reserved*/, int options) {
    // Static, so the pointer handed to zc2_init stays valid after this call returns.
    static char empty[] = "";
    return zc2_init(options, host, port, timeout, user, password, empty, 0);
}

ZC_API void zc3_close_server(ZCClient* server) { zc2_close(server); }

ZC_API uint64_t zc3_server_time(ZCClient* server) {
    int time = 0;
    if (!server || zc2_get_system_time(server, &time) != 0) return 0;
    // Yields 0 both for a null server and a failed call, and widens through uint32_t, so a time of
    // -1 reads as 4294967295 rather than a negative value.
    return static_cast<uint32_t>(time);
}

}  // extern "C"
