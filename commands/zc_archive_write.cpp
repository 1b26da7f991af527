// Records of any mix of points and times into the history or the cache
// (command 130, kind 0x29): one point block per distinct id, in ascending
// id order, each with its records in the caller's order. The whole request
// goes to the server of ids[0].
#include <cstdint>
#include <vector>

#include "commands/zc_item_routing.h"
#include "commands/zc_value_record.h"
#include "commands/zc_write_command.h"
#include "commands/zc_write_grouping.h"
#include "connection/zc_client.h"
#include "connection/zc_routing.h"

namespace {

constexpr ZCWriteMessages kMessages{"write_cache: send packet error\n",
                                    "write_cache: read packet erorr\n"};

// Point blocks carry ids, never names: a caller's by-name bit would make the
// server read the ids as texts, so it is not passed on.
constexpr uint16_t kCallerFlagsKept = static_cast<uint16_t>(~ZC_WRITE_BY_NAME);

struct Archive {
    int type = 0;
    int count = 0;
    const int* ids = nullptr;
    ZCWriteArrays records;
    int* errors = nullptr;
};

void write_blocks(ZCCommand& cmd, const Archive& a, const std::vector<ZCPointRecords>& groups) {
    for (const ZCPointRecords& g : groups) {
        cmd.track(cmd.buffer().write_u32(static_cast<uint32_t>(g.id)));
        zc_write_block_records(cmd, a.type, static_cast<int>(g.indices.size()), g.indices.data(),
                               a.records);
    }
}

// A block's code lands in errors[k] for every index k of that point.
int write_archive(ZCClient& client, const Archive& a, uint16_t caller_flags) {
    const std::vector<ZCPointRecords> groups = zc_group_records_by_id(a.ids, a.count);
    ZCCommand cmd(route_by_id(client, a.ids[0]));
    int rc = cmd.begin();
    if (rc != 0) return rc;
    const uint32_t blocks = static_cast<uint32_t>(groups.size());
    const uint16_t flags = zc_write_head(cmd, ZC_CMD_INSERT, kZCWriteKind, zc_database_of_id(a.ids[0]),
                                         caller_flags & kCallerFlagsKept, blocks);
    write_blocks(cmd, a, groups);
    return zc_finish_write(cmd, flags, blocks, kZCWriteHeadError, kMessages,
                           [&](uint32_t block, int32_t code) {
                               for (int k : groups[block].indices) a.errors[k] = code;
                           });
}

}  // namespace

// The caller's flags are 16 bits on the wire; higher bits are dropped.
ZC_API int zc2_write_archive_(ZCClient* client, int type, int count, const int* ids,
                              const double* times, const short* statuses, const double* values,
                              int* errors, int flags) {
    if (count <= 0) return 0;
    if (client == nullptr || !zc_point_type_known(type) || ids == nullptr || times == nullptr ||
        statuses == nullptr || values == nullptr || errors == nullptr)
        return ZC_ERR_INVALID;
    const Archive a{type, count, ids, {times, statuses, values}, errors};
    return zc_guarded([&] { return write_archive(*client, a, static_cast<uint16_t>(flags)); });
}

extern "C" {

ZC_API int zc2_write_archive(ZCClient* client, int type, int count, const int* ids,
                             const double* times, const short* statuses, const double* values,
                             int* errors) {
    return zc2_write_archive_(client, type, count, ids, times, statuses, values, errors, 0);
}

ZC_API int zc2_write_cache(ZCClient* client, int type, int count, const int* ids,
                           const double* times, const short* statuses, const double* values,
                           int* errors) {
    return zc2_write_archive_(client, type, count, ids, times, statuses, values, errors,
                              ZC_WRITE_CACHE);
}

}  // extern "C"
