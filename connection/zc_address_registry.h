// The process-wide registry of server addresses: one entry per (host, port),
// created on first lookup and kept until the process ends, so that a scheme
// is loaded once per address and shared by every connection to it.
//
// This layer only creates and finds entries; schema/ fills them (it owns the
// scheme type, stored opaquely here like the connection's scheme reference).
// Lock order: the registry lock is held only while the map is searched or
// extended and is released before an entry's lock is taken (the full order
// is in schema/zc_scheme_registry.h).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct ZCRegistryEntry {
    std::recursive_mutex lock;                 // held for a whole scheme load
    bool loaded = false;                       // a scheme command succeeded
    int32_t server_version = 0x30000;          // from the scheme reply
    std::shared_ptr<void> scheme;              // ZCScheme, owned by schema/
};

// The entry of (host, port), created when missing (not loaded, version
// 0x30000, no scheme). The reference stays valid until the process ends.
// Thread-safe.
ZCRegistryEntry& registry_entry(const std::string& host, int port);

// Number of entries (for tests and diagnostics).
size_t registry_size();
