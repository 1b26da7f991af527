// The system-time command (command 110) in its three forms.
#include "sim/zc_sim_handlers.h"
#include "sim/zc_sim_state.h"

namespace zcsim {
namespace {

constexpr uint32_t kQuery = 110;
constexpr uint32_t kVersionWithKind = 0x30200;

// The request carries no items; anything else is not this command.
bool plain_head(const Request& req, uint16_t by_name) {
    return req.count == 0 && req.database == 0 && req.by_name == by_name;
}

// Servers below 0x30200: kind word 0. Reply: two unused words, the time,
// one unused word, the end marker (no reply head).
Outcome old_form(Context& ctx, const Request& req, Reply& reply) {
    if (ctx.peer.is_gateway() || ctx.state.config().server_version >= kVersionWithKind ||
        !plain_head(req, 0))
        return Outcome::Refuse;
    ctx.state.count_time_request();
    reply.u32(kMagic);
    reply.u32(0);
    reply.u32(ctx.state.clock());
    reply.u32(0);
    reply.end();
    return Outcome::Reply;
}

// Kind 0x44 from 0x30200 on: head (count 1), one unused word, the time, end.
Outcome new_form(Context& ctx, const Request& req, Reply& reply) {
    if (ctx.peer.is_gateway() || ctx.state.config().server_version < kVersionWithKind ||
        !plain_head(req, 0))
        return Outcome::Refuse;
    ctx.state.count_time_request();
    reply.head(1);
    reply.u32(0);
    reply.u32(ctx.state.clock());
    reply.end();
    return Outcome::Reply;
}

// Kind 0x45 on gateway connections: 32 bytes, the time's bits from the most
// significant down, a 1 bit sent as the connection's gateway byte and a 0 bit
// as 0x00; the client acknowledges each byte with 0x00. On an iso connection
// the gateway byte is 0x00 itself, so every bit reads as 0 there: the form
// cannot carry the time through an iso gateway.
Outcome gateway_form(Context& ctx, const Request& req, Reply& reply) {
    if (!ctx.peer.is_gateway() || !plain_head(req, 0x100)) return Outcome::Refuse;
    ctx.state.count_time_request();
    uint32_t t = ctx.state.clock();
    reply.form = Reply::Form::Acknowledged;
    for (int bit = 31; bit >= 0; --bit) reply.u8((t >> bit) & 1 ? ctx.peer.marker : 0);
    return Outcome::Reply;
}

}  // namespace

void register_time_handlers(HandlerRegistry& registry) {
    registry.add(kQuery, 0x00, old_form);
    registry.add(kQuery, 0x44, new_form);
    registry.add(kQuery, 0x45, gateway_form);
}

}  // namespace zcsim
