// One table exchange of the second-generation interface on a server's
// primary connection: the request in LZ4 frame blocks, the response header,
// then its row batches.
#include "api3/zc3_types.h"
#include "connection/zc_client.h"
#include "table/zc_table_reader.h"
#include "table/zc_tablet.h"

namespace zc3 {
namespace {

constexpr int kFrameCompression = 1;

}  // namespace

void abandon(ZCClient* server) {
    if (server && server->primary) server->primary->mark_broken();
}

int exchange(ZCClient* server, service_t* request, service_t*& response) {
    response = nullptr;
    if (!server || !server->primary || !request) return ZC_ERR_INVALID;
    // A connection broken by an earlier exchange is opened again here, so
    // a server handle outlives a dropped connection.
    if (server->primary->try_connect() != 0) return ZC_ERR_NOT_CONNECTED;
    ZCBuffer* buffer = zc2_get_stream(server);
    zc2_set_compress(buffer, kFrameCompression);
    int rc = zc2_write_request(buffer, request);
    if (rc == 0) {
        if (ZCBaseObject* rows = zc2_get_table(request)) zc2_write_content(buffer, rows);
        rc = zc2_flush_content(buffer);
    }
    if (rc == 0) rc = zc2_get_response(buffer, &response);
    if (rc != 0) abandon(server);
    return rc;
}

int read_rows(ZCClient* server, service_t& response) {
    ZCBaseObject* table = zc2_get_table(&response);
    if (!table) return 0;
    const int rc = zc::read_rows_to_end(*zc2_get_stream(server), *zc::as_table(table));
    if (rc != 0) abandon(server);
    return rc;
}

}  // namespace zc3
