// One table-protocol exchange on the client's primary connection, and the
// response's rows printed as an aligned table or as CSV.
#pragma once

#include "zcapi4.h"

namespace zccli {

// Sends the request (and the rows of its table, if any), reads the
// response and prints its rows. A server error ("Errno") or a failed
// exchange is reported on stderr under `what`. Returns an exit code; the
// request stays the caller's.
int exchange_and_print(ZCClient* client, service_t* request, bool csv, const char* what);

}  // namespace zccli
