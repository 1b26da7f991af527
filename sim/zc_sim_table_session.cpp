// A table request on a session: read to the end of its message, dispatched
// by table and action, and answered.
//
// Behind a gateway the client prefixes the request's "Option" with the
// gateway's mode ("iso," or "wall,") and reads one raw byte as the whole
// answer: 0x00 when the request was served, 0x01 when it failed. A gateway
// request without its mode's prefix fails; the prefix is taken off before
// the request is served.
#include <cstdio>

#include "sim/zc_sim_net.h"
#include "sim/zc_sim_session.h"
#include "sim/zc_sim_state.h"
#include "sim/zc_sim_table.h"
#include "sim/zc_sim_table_wire.h"
#include "transport/zc_cursor.h"

namespace zcsim {
namespace {

constexpr uint8_t kGatewayServed = 0x00;
constexpr uint8_t kGatewayFailed = 0x01;

const char* gateway_prefix(Gateway g) {
    switch (g) {
        case Gateway::Iso: return "iso,";
        case Gateway::Wall: case Gateway::WallSecond: return "wall,";
        default: return nullptr;
    }
}

// Takes the gateway's prefix off "Option"; false when it is missing.
bool strip_gateway_prefix(TableRequest& req, Gateway g) {
    const char* prefix = gateway_prefix(g);
    if (!prefix) return true;
    const std::string option = req.text("Option");
    const std::string p(prefix);
    if (option.compare(0, p.size(), p) != 0) return false;
    req.options["Option"] = option.substr(p.size());
    return true;
}

}  // namespace

bool Session::serve_table(uint8_t first) {
    TableRequest req;
    std::string why;
    ZCCursor in(buffer_);
    const bool read = read_table_request(in, first, req, why);
    if (in.error() == ZCReadError::kIo || in.error() == ZCReadError::kTimeout) return false;
    if (!read && !drain_message()) return false;
    buffer_.reset(1);
    const std::string option = req.text("Option");
    state_.count_table_request(req.table(), req.action(), option);
    const Faults faults = state_.faults();
    if (faults.stall) return true;

    TableResponse resp;
    if (!read) {
        resp = TableResponse::failure(kTableErrRequest, "bad request: " + why);
    } else if (!strip_gateway_prefix(req, peer_.gateway)) {
        resp = TableResponse::failure(kTableErrRequest, "\"Option\" lacks the gateway's prefix: \"" + option + "\"");
    } else if (!tables_) {
        resp = TableResponse::failure(kTableErrRequest, "no plant to serve tables from");
    } else {
        if (req.text("Async") == "1" && !peer_.is_gateway()) return serve_async(req, faults);
        TableContext tctx = table_context(faults);
        resp = tables_->registry.dispatch(tctx, req);
    }
    if (state_.config().trace)
        std::fprintf(stderr, "zcsim[%d]: table \"%s\" action \"%s\": %d %s\n", peer_.id, req.table().c_str(),
                     req.action().c_str(), resp.error_number, resp.error.c_str());
    return send_table(resp, faults);
}

TableContext Session::table_context(const Faults& faults) {
    return TableContext{state_, peer_, tables_->plant, tables_->values, tables_->history, tables_->alarms,
                        [this, &faults](const TableResponse& r) { return send_table(r, faults); }};
}

bool Session::send_table(const TableResponse& resp, const Faults& faults) {
    if (peer_.is_gateway()) {
        const uint8_t answer = resp.error_number == 0 ? kGatewayServed : kGatewayFailed;
        return net::send_all(fd_, &answer, 1) == 0;
    }
    stream_.set_write_budget(faults.close_after_bytes);
    buffer_.reset(2);
    const bool ok = write_table_response(buffer_, resp, state_.config().table_batch_rows) == 0 &&
                    buffer_.end_message() == 0;
    stream_.set_write_budget(-1);
    return ok && !stream_.budget_exhausted();
}

}  // namespace zcsim
