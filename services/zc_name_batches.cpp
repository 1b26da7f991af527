/*
 * Groups name indices by the server lookup_name reports, using a map from server to batch position
 * so each batch keeps the caller's order; zc_group_of then turns one batch into a group.
 */
#include "services/zc_name_batches.h"

#include <map>

#include "connection/zc_routing.h"

std::vector<std::vector<int>> zc_batches_by_server(ZCClient& client, int count,
                                                   const char* const* names) {
    std::vector<std::vector<int>> batches;
    std::map<int32_t, size_t> batch_of_server;
    int32_t first_server = -1;
    for (int i = 0; i < count; ++i) {
        int32_t server = -1, database = -1;
        lookup_name(client, names[i], server, database);
        if (i == 0) first_server = server;
        // A negative server joins the first name's batch; if the first name is unknown too, -1 is
        // its own key.
        if (server < 0) server = first_server;
        auto [it, added] = batch_of_server.emplace(server, batches.size());
        if (added) batches.emplace_back();
        batches[it->second].push_back(i);
    }
    return batches;
}

ZCGroupPtr zc_group_of(const char* const* names, const std::vector<int>& indices) {
    ZCGroupPtr group(zc2_new_group());
    if (!group) return group;
    for (int i : indices) zc2_add_group_point(group.get(), names[i]);
    // A size mismatch means some point was not added, so the partial group is dropped.
    if (zc2_group_size(group.get()) != static_cast<int>(indices.size())) return nullptr;
    return group;
}

bool zc_names_given(int count, const char* const* names) {
    if (count > 0 && names == nullptr) return false;
    for (int i = 0; i < count; ++i)
        if (names[i] == nullptr) return false;
    return true;
}
