/*
 * Typed access to a registry entry: registry_scheme copies its loaded flag, server version and
 * scheme under the entry lock.
 */
#include "schema/zc_scheme_registry.h"

#include <mutex>

ZCRegistryScheme registry_scheme(ZCRegistryEntry& entry) {
    std::lock_guard<std::recursive_mutex> hold(entry.lock);
    ZCRegistryScheme copy;
    copy.loaded = entry.loaded;
    copy.server_version = entry.server_version;
    copy.scheme = entry_scheme(entry);
    return copy;
}

ZCSharedRef<ZCScheme> entry_scheme(const ZCRegistryEntry& entry) {
    return shared_ref_as<ZCScheme>(entry.scheme);
}
