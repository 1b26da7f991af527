// How a reply leaves the session, with the fault switches applied.
#include <algorithm>

#include "sim/zc_sim_net.h"
#include "sim/zc_sim_session.h"

namespace zcsim {

bool Session::send(const Reply& reply, const Faults& faults) {
    switch (reply.form) {
        case Reply::Form::None: return true;
        case Reply::Form::Raw: return net::send_all(fd_, reply.bytes.data(), reply.bytes.size()) == 0;
        case Reply::Form::Acknowledged: return send_acknowledged(reply.bytes);
        case Reply::Form::Framed: break;
    }
    return send_framed(apply_faults(reply, faults), faults);
}

bool Session::send_framed(const std::vector<uint8_t>& bytes, const Faults& faults) {
    stream_.set_write_budget(faults.close_after_bytes);
    bool ok;
    if (faults.bad_compression) {
        ok = send_bad_compression(bytes);
    } else {
        buffer_.reset(2);
        ok = buffer_.write_bytes(bytes.data(), bytes.size()) == 0 && buffer_.end_message() == 0;
    }
    stream_.set_write_budget(-1);
    return ok && !stream_.budget_exhausted();
}

// Blocks whose compression byte is 3, which no reader accepts; the payload
// goes as it is.
bool Session::send_bad_compression(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    do {
        size_t n = std::min(bytes.size() - at, ZCBuffer::kMaxPayload);
        bool last = at + n == bytes.size();
        uint8_t header[4] = {static_cast<uint8_t>(last ? 1 : 0), 3, static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(n)};
        if (stream_.write_exact(header, 4) != 0 || stream_.write_exact(bytes.data() + at, n) != 0)
            return false;
        at += n;
    } while (at < bytes.size());
    return true;
}

// Each byte goes alone and waits for the client's 0x00.
bool Session::send_acknowledged(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        uint8_t ack = 0xFF;
        if (net::send_all(fd_, &b, 1) != 0 || net::recv_exact(fd_, &ack, 1) != 0 || ack != 0)
            return false;
    }
    return true;
}

}  // namespace zcsim
