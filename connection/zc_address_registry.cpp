// The process-wide address registry behind registry_entry().
#include "connection/zc_address_registry.h"

#include <map>
#include <utility>

namespace {

struct Registry {
    std::recursive_mutex lock;
    // Ordered by host (byte-wise, case-sensitive), then port.
    std::map<std::pair<std::string, int>, std::unique_ptr<ZCRegistryEntry>> entries;
};

// Never destroyed: schemes stay until the process ends, and a thread still
// running at exit may look an entry up.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

}  // namespace

ZCRegistryEntry& registry_entry(const std::string& host, int port) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    auto& slot = r.entries[std::make_pair(host, port)];
    if (!slot) slot = std::make_unique<ZCRegistryEntry>();
    return *slot;
}

size_t registry_size() {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    return r.entries.size();
}
