// Records of a mixed write grouped by point: one entry per distinct id in
// ascending id order, each listing the indices of that id's records in the
// caller's order. The archive and cache writes send one point block per
// entry and copy each block's code to every index of its entry.
#pragma once

#include <cstdint>
#include <vector>

struct ZCPointRecords {
    int32_t id = 0;
    std::vector<int> indices;
};

// ids[0..count-1]; an empty list for count <= 0. May throw std::bad_alloc.
std::vector<ZCPointRecords> zc_group_records_by_id(const int* ids, int count);
