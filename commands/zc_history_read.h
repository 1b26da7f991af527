// The history read command (command 110, kind 0x30 from server version
// 0x30200 on, 0x29 before): one request for all points, routed by the first
// one, and one result per point.
#pragma once

#include <string>
#include <vector>

struct ZCClient;
struct ZCResult;

// One range per point. By id `ids` is set, by name `names` (the group's
// names, already upper-cased). `ends` is aligned in place (each end pulled
// back by whole seconds to the interval's grid) before it is sent.
struct ZCHistoryQuery {
    int count = 0;
    const int* ids = nullptr;
    const std::vector<std::string>* names = nullptr;
    const int* modes = nullptr;
    const double* begins = nullptr;
    double* ends = nullptr;
    const double* intervals = nullptr;
};

// Clears results[0..count) first. 0 with a result per point in results[]
// (owned by the caller) and each point's code in errors[] (0, or the
// server's refusal, whose result then has kind 0); -10 unknown database of
// the first name or an error reply; -96 out of memory; -97 a failed exchange
// or malformed reply (every result freed, the connection broken); -98 no
// usable connection (nothing sent). A count of 0 or less returns 0 at once.
int zc_history_read(ZCClient& client, const ZCHistoryQuery& query, ZCResult** results,
                    int* errors);
