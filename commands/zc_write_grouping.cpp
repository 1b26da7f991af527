// Grouping a write's records by point id.
#include "commands/zc_write_grouping.h"

#include <map>

std::vector<ZCPointRecords> zc_group_records_by_id(const int* ids, int count) {
    std::map<int32_t, std::vector<int>> by_id;
    // std::map keeps ids ascending while indices keep the caller's order: ids {7, 3, 7} give 3:[1]
    // and then 7:[0, 2].
    for (int i = 0; i < count; ++i) by_id[ids[i]].push_back(i);
    std::vector<ZCPointRecords> groups;
    groups.reserve(by_id.size());
    for (auto& [id, indices] : by_id) groups.push_back({id, std::move(indices)});
    return groups;
}
