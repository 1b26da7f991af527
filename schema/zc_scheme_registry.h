// The process-wide scheme registry, seen from the scheme layer.
//
// The map itself lives in connection/ (zc_address_registry.h), because
// zc2_init and routing register addresses before any scheme exists and that
// layer must not know ZCScheme; an entry keeps its scheme as an opaque
// reference. This header gives the scheme layer typed access.
//
// Locks and their order:
//   1. the registry lock (recursive): held only while the map is searched or
//      extended, inside registry_entry(); released before anything else;
//   2. an entry's lock (recursive): held for a whole scheme load, and briefly
//      by registry_scheme() to copy the entry's fields;
//   3. the shared references' own guards (the count of a std::shared_ptr).
// A connection's tree lock is taken only after the entry lock was released.
#pragma once

#include <cstdint>
#include <string>

#include "connection/zc_address_registry.h"
#include "schema/zc_scheme.h"
#include "schema/zc_shared_ref.h"

// What a connection takes from an entry after the load.
struct ZCRegistryScheme {
    bool loaded = false;
    int32_t server_version = 0x30000;
    ZCSharedRef<ZCScheme> scheme;  // empty until a load started
};

// Copies the entry's state under its lock.
ZCRegistryScheme registry_scheme(ZCRegistryEntry& entry);

// The entry's scheme, typed. The caller holds the entry's lock.
ZCSharedRef<ZCScheme> entry_scheme(const ZCRegistryEntry& entry);
