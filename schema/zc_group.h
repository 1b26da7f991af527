// ZCGroup: the ordered list of point names that every by-name call reads.
// Names are upper-cased (ASCII letters only) as they are added; duplicates
// are kept, and the per-item outputs of a call follow the list order.
//
// It lives with the schema objects rather than with the realtime commands
// because the object exports of this layer take groups too, and the layers
// above may include this one but not the other way round.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ZCGroup {
    std::vector<std::string> names;

    void add(std::string_view name);
    int size() const { return static_cast<int>(names.size()); }
};
