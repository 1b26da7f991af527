/*
 * Asks the server that holds a named object for that object's children. The name picks a server
 * and a connection, and the parent is resolved on that connection. A one-item request carrying the
 * parent's id is sent, then the reply head's count is read, leaving the entries in the buffer for
 * the caller.
 */
#include "schema/zc_child_request.h"

#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "connection/zc_routing.h"
#include "schema/zc_resolve_name.h"
#include "transport/zc_buffer.h"
#include "zcapi4.h"

namespace zc_objects {

namespace {

int send_request(ZCConnection& connection, uint8_t kind, const ZCObjectImpl& parent) {
    ZCCommand command(&connection);
    int rc = command.begin();
    if (rc != 0) return rc;
    ZCRequestHead head;
    head.kind = kind;
    head.database = static_cast<uint16_t>(parent.database_number());
    head.count = 1;
    command.head(head);
    command.track(command.buffer().write_u32(static_cast<uint32_t>(parent.id())));
    return command.send();
}

// A no-object result keeps the connection; any other failure marks it broken and reports
// ZC_ERR_COMM.
int read_head(ZCConnection& connection, uint32_t& count) {
    int rc = read_reply_head_count(connection.buffer, count);
    if (rc == 0 || rc == ZC_ERR_NO_OBJECT) return rc;
    connection.mark_broken();
    return ZC_ERR_COMM;
}

}  // namespace

int request_children(ZCClient& client, const char* name, uint8_t kind, ChildReply& reply) {
    int32_t server_id = -1;
    int32_t database = -1;
    lookup_name(client, name, server_id, database);
    // Only the server id decides here: an id left at -1 ends the call before any connection is
    // used.
    if (server_id < 0) return ZC_ERR_NO_OBJECT;
    ZCConnection* connection = route_to_server(client, server_id);
    if (connection == nullptr || !connection->ready()) return ZC_ERR_NOT_CONNECTED;
    Resolved parent = resolve_name(*connection, name);
    if (parent.object == nullptr) return ZC_ERR_NO_OBJECT;
    int rc = send_request(*connection, kind, *parent.object);
    if (rc != 0) return rc;
    reply.connection = connection;
    reply.scheme = scheme_of(*connection);
    return read_head(*connection, reply.count);
}

}  // namespace zc_objects
