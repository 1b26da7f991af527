// zc2_get_system_time: the server's clock over the primary connection, in
// the three forms the servers understand (kind 0x44 from version 0x30200,
// kind word 0 before, and the gateway form 0x45 whose answer comes as 32
// acknowledged bytes).
#include <cstdint>
#include <ctime>

#include "connection/zc_client.h"
#include "connection/zc_command_frame.h"
#include "zcapi4.h"

namespace {

constexpr char kEndError[] = "get_system_time: read end error\n";
constexpr int32_t kVersionWithHead = 0x30200;
constexpr size_t kGatewayBits = 32;

ZCRequestHead time_request(const ZCConnection& c) {
    ZCRequestHead h;
    h.command = ZC_CMD_QUERY;
    if (c.is_gateway()) {
        h.kind = 0x45;
        h.by_name = 0x100;
    } else {
        h.kind = c.server_version >= kVersionWithHead ? 0x44 : 0;
    }
    return h;
}

// Newer servers answer magic, status, count, an unused word, the time;
// older ones two unused words, the time, one more unused word. Only the end
// marker is checked. A reply that ends early (a refusal is four words)
// fails at its end instead of waiting for words that will not come.
int read_server_time(ZCCommand& cmd, int& out) {
    ZCCursor& in = cmd.reply();
    const bool with_head = cmd.connection().server_version >= kVersionWithHead;
    const int words = with_head ? 5 : 4;
    const int time_index = with_head ? 4 : 2;
    uint32_t value = 0;
    for (int i = 0; i < words; ++i) {
        const uint32_t word = in.u32();
        if (i == time_index) value = word;
    }
    in.finish(true);
    const int rc = cmd.conclude(ZCReplyPart::kBody, nullptr, kEndError);
    if (rc == 0) out = static_cast<int32_t>(value);
    return rc;
}

// A gateway sends the time bit by bit, most significant first: one byte per
// bit, 0 or its marker byte (the low byte of the handshake value). The
// seconds spent reading are added.
int read_gateway_time(ZCCommand& cmd, int& out) {
    const std::time_t start = std::time(nullptr);
    uint8_t bytes[kGatewayBits];
    if (cmd.buffer().read_acknowledged(bytes, sizeof bytes) != 0) return cmd.fail(kEndError);
    const uint8_t marker = static_cast<uint8_t>(cmd.connection().handshake & 0xFF);
    uint32_t value = 0;
    for (uint8_t b : bytes) {
        if (b != 0 && b != marker) return cmd.fail(kEndError);
        value = (value << 1) | (b != 0 ? 1u : 0u);
    }
    const std::time_t elapsed = std::time(nullptr) - start;
    out = static_cast<int32_t>(value + static_cast<uint32_t>(elapsed));
    return 0;
}

}  // namespace

extern "C" ZC_API int zc2_get_system_time(ZCClient* client, int* time) {
    if (client == nullptr || time == nullptr) return ZC_ERR_INVALID;
    ZCCommand cmd(client->primary.get());
    int rc = cmd.begin();
    if (rc != 0) return rc;
    const bool gateway = cmd.connection().is_gateway();
    cmd.head(time_request(cmd.connection()));
    rc = cmd.send();
    if (rc != 0) return rc;
    return gateway ? read_gateway_time(cmd, *time) : read_server_time(cmd, *time);
}
