// One table-protocol exchange on a connection, the way every first-
// generation service runs it: the request header (and its rows, when
// given), the end marker, the response header and, when the response
// carries a table, its rows up to the end marker.
//
// A failed step leaves the buffer inside a message, so the connection is
// marked broken: the next routed request reopens it instead of reading the
// rest of a stale message as its own answer.
#pragma once

#include <memory>

#include "zcapi4.h"

class ZCConnection;

struct ZCMessageFree {
    void operator()(service_t* message) const { zc2_free_response(message); }
};
using ZCMessagePtr = std::unique_ptr<service_t, ZCMessageFree>;

struct ZCTableReply {
    int rc = 0;             // the first failing step up to the response header
    ZCMessagePtr response;  // set when rc is 0
    int content_rc = 0;     // reading the response's rows: 0 once the end marker came
    // The response's table (rows read as far as content_rc says), or null.
    ZCBaseObject* table() const { return response ? zc2_get_table(response.get()) : nullptr; }
};

// -98 (in rc) when the connection is missing or not ready; nothing is sent.
ZCTableReply zc_table_exchange(ZCConnection* connection, service_t& request,
                               ZCBaseObject* content);

// A new request for `table_name` with `action`, the table attached (columns
// added by the caller afterwards). Null when memory runs out.
ZCMessagePtr zc_new_table_request(const char* table_name, const char* action);
