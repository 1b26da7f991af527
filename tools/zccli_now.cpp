/*
 * Returns the server's clock in seconds, or the local clock when the server fails or reports zero.
 */
#include <ctime>

#include "zccli_session.h"

namespace zccli {

double server_now(ZCClient* client) {
    int now = 0;
    if (zc2_get_system_time(client, &now) == 0 && now > 0) return now;
    return static_cast<double>(std::time(nullptr));
}

}  // namespace zccli
