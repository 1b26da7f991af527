// Name-array calls read each point on the server that holds it: the names
// are split into one batch per server (each batch in the caller's order)
// and each batch runs as one by-name read, whose outputs are copied back to
// the caller's positions.
#pragma once

#include <memory>
#include <vector>

#include "zcapi4.h"

struct ZCClient;

struct ZCGroupFree {
    void operator()(ZCGroup* group) const { zc2_free_group(group); }
};
using ZCGroupPtr = std::unique_ptr<ZCGroup, ZCGroupFree>;

// Indices of the names per server, in order of first appearance. Names
// whose database the client does not know go with the first name's batch,
// where the server answers them as unknown points.
std::vector<std::vector<int>> zc_batches_by_server(ZCClient& client, int count,
                                                   const char* const* names);

// A group of the names at `indices`; null when memory runs out.
ZCGroupPtr zc_group_of(const char* const* names, const std::vector<int>& indices);

// Copies the batch's elements back to the caller's positions.
template <typename T>
void zc_scatter(const std::vector<T>& batch, const std::vector<int>& indices, T* out) {
    if (out == nullptr) return;
    for (size_t k = 0; k < indices.size(); ++k) out[indices[k]] = batch[k];
}

template <typename T>
std::vector<T> zc_gather(const T* in, const std::vector<int>& indices) {
    std::vector<T> out;
    out.reserve(indices.size());
    for (int i : indices) out.push_back(in[i]);
    return out;
}

// Null arrays or a null name: the call is refused before anything is sent.
bool zc_names_given(int count, const char* const* names);
