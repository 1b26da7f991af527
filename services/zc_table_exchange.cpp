/*
 * Writes the request, its optional rows and the end marker to the connection's buffer, then reads
 * the response header and, when the response has a table, its rows. Any failing step marks the
 * connection broken, and a failure while reading rows still returns the response so callers can
 * use its header.
 */
#include "services/zc_table_exchange.h"

#include "connection/zc_connection.h"
#include "table/zc_table_reader.h"
#include "table/zc_tablet.h"

namespace {

int write_request(ZCBuffer& buffer, service_t& request, ZCBaseObject* content) {
    int rc = zc2_write_request(&buffer, &request);
    if (rc == 0 && content != nullptr) rc = zc2_write_content(&buffer, content);
    if (rc == 0) rc = zc2_flush_content(&buffer);
    return rc;
}

}  // namespace

ZCTableReply zc_table_exchange(ZCConnection* connection, service_t& request,
                               ZCBaseObject* content) {
    ZCTableReply reply;
    if (connection == nullptr || !connection->ready()) {
        reply.rc = ZC_ERR_NOT_CONNECTED;
        return reply;
    }
    ZCBuffer& buffer = connection->buffer;
    buffer.reset(3);  // nothing left over from an earlier exchange
    reply.rc = write_request(buffer, request, content);
    service_t* response = nullptr;
    if (reply.rc == 0) reply.rc = zc2_get_response(&buffer, &response);
    if (reply.rc != 0) {
        connection->mark_broken();
        return reply;
    }
    reply.response.reset(response);
    // Rows go into the response's own table up to the end marker; a failure there lands in
    // content_rc, apart from rc.
    if (ZCBaseObject* table = reply.table()) reply.content_rc = zc::read_rows_to_end(buffer, *zc::as_table(table));
    if (reply.content_rc != 0) connection->mark_broken();
    return reply;
}

ZCMessagePtr zc_new_table_request(const char* table_name, const char* action) {
    ZCMessagePtr request(zc2_new_request());
    if (!request) return request;
    ZCBaseObject* table = zc2_new_table(table_name);
    // Returning null drops `request`, whose deleter frees the half-built message.
    if (table == nullptr) return nullptr;
    zc2_set_table(request.get(), table);
    zc2_set_option(request.get(), "Action", action);
    return request;
}
