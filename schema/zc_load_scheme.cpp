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
    ZCCursor in(buffer);
    ZCSchemeReplyHead reply;
    std::unique_ptr<ZCScheme> scheme;
    const bool ok = ZCSchemeReader::read_reply(in, reply, scheme);
    if (reply.read) entry.server_version = reply.server_version;
    // A failed load leaves its partial scheme in the entry. The previous
    // scheme, if nobody else holds it, is destroyed here, under the entry
    // lock.
    if (scheme) entry.scheme = std::shared_ptr<ZCScheme>(std::move(scheme));
    return ok ? 0 : 1;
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
