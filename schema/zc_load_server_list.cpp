// The cluster's server list.
//   request: magic, 110, kind 0x40, database 0, by-name 0, count 1, item -1,
//            magic
//   reply:   12-byte head, per entry one byte (not interpreted) and a
//            server record (class kind 15: "ID", "IP", "PO"), end magic
#include <memory>
#include <string>

#include "schema/zc_loader_frame.h"
#include "schema/zc_loaders.h"
#include "schema/zc_object.h"
#include "schema/zc_scheme.h"
#include "schema/zc_shared_ref.h"
#include "transport/zc_buffer.h"
#include "zcapi4.h"

namespace {

constexpr uint8_t kServerListKind = 0x40;
constexpr int32_t kAskedFrom = 0x30200;
constexpr int kHostCapacity = 60;
// The loopback address as a server lists itself; the connection's own host
// text reaches it from here. Exactly these nine characters.
constexpr char kLoopback[] = "127.0.0.1";

// One entry of the reply, appended to the connection's list.
void read_server(ZCCursor& in, ZCConnection& connection, const ZCClass& cls, int32_t version) {
    ZCObjectImpl server(&cls);
    in.u8();  // not interpreted
    if (!server.read_record(in, version)) return;
    char host[kHostCapacity] = {};
    server.get_string("IP", host, kHostCapacity);
    std::string address = std::string(host) == kLoopback ? connection.host : std::string(host);
    connection.servers.emplace_back(server.id(), server.get_int("PO", nullptr), std::move(address));
}

int ask_server_list(ZCConnection& connection, int32_t version) {
    ZCRequestHead head;
    head.kind = kServerListKind;
    head.count = 1;
    if (loader_send(connection.buffer, head, {0xFFFFFFFFu}) != 0) return ZC_ERR_COMM;
    ZCCursor in(connection.buffer);
    const int32_t count = loader_read_head(in);
    auto scheme = shared_ref_as<ZCScheme>(connection.scheme);
    const ZCClass* cls = scheme ? scheme->class_of_kind(kKindServer) : nullptr;
    if (count > 0 && cls == nullptr) in.fail(ZCReadError::kBadData);
    for (int32_t i = 0; i < count && in.ok(); ++i) read_server(in, connection, *cls, version);
    return loader_finish(in);
}

}  // namespace

int load_server_list(ZCConnection& connection, int32_t version) {
    if (!connection.servers.empty()) return 0;
    if (!connection.banner_matched && version >= kAskedFrom)
        return ask_server_list(connection, version);
    connection.servers.emplace_back(0, connection.port, connection.host);
    return 0;
}
