// The scheme command: the server's classes, once per address.
//   request: magic, 110, kind 0x20, database 0, by-name 1, count 0, magic
//   reply:   see zc_scheme_reader.h
#include <memory>
#include <mutex>

#include "schema/zc_loader_frame.h"
#include "schema/zc_loaders.h"
#include "schema/zc_scheme_reader.h"
#include "schema/zc_shared_ref.h"

namespace {

constexpr uint8_t kSchemeKind = 0x20;

// The exchange; the caller holds the entry's lock. Non-zero on failure.
int run_scheme_command(ZCRegistryEntry& entry, ZCBuffer& buffer) {
    ZCRequestHead head;
    head.kind = kSchemeKind;
    head.by_name = 1;
    if (loader_send(buffer, head, {}) != 0) return 1;
    ZCSchemeReplyHead reply;
    if (ZCSchemeReader::read_head(buffer, reply) != 0) return 1;
    entry.server_version = reply.server_version;
    if (ZCSchemeReader::read_preamble(buffer, reply) != 0) return 1;
    // In the entry before the classes arrive: a failed load leaves its
    // partial scheme there. The previous scheme, if nobody else holds it,
    // is destroyed here, under the entry lock.
    auto scheme = std::make_shared<ZCScheme>(reply.scheme_version, reply.charset);
    entry.scheme = scheme;
    if (ZCSchemeReader::read_classes(buffer, *scheme, reply.class_count) != 0 ||
        ZCSchemeReader::read_end(buffer) != 0)
        return 1;
    ZCSchemeReader::complete(*scheme);
    return 0;
}

}  // namespace

int load_scheme(ZCRegistryEntry& entry, ZCConnection& connection) {
    std::lock_guard<std::recursive_mutex> hold(entry.lock);
    if (entry.loaded) return 0;
    if (run_scheme_command(entry, connection.buffer) == 0) {
        entry.loaded = true;
        return 0;
    }
    loader_message("load scheme error");
    return 1;
}
