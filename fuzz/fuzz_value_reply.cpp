// Arbitrary bytes as the items of a current-value reply, read the way the
// value reads take them, then the end marker.
//
// Input: a control byte, a count byte, then the payload, cut into blocks.
//   control bit 0: a server of version 0x30100 or later (codes after the tag)
//   control bit 1: 8-byte times
//   control bits 2-3: block size (7, 300, 65244) so records straddle blocks
//   count byte: number of items (0 to 255)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands/zc_value_reply.h"
#include "connection/zc_command_frame.h"
#include "transport/zc_buffer.h"
#include "transport/zc_byte_stream.h"

namespace {

std::vector<uint8_t> frame(const uint8_t* data, size_t size, size_t block) {
    std::vector<uint8_t> out;
    size_t at = 0;
    do {
        size_t n = size - at < block ? size - at : block;
        out.push_back(at + n == size ? 1 : 0);
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data + at, data + at + n);
        at += n;
    } while (at < size);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t control = data[0];
    const uint32_t count = data[1];
    const size_t blocks[] = {7, 300, 65244};
    std::vector<uint8_t> framed = frame(data + 2, size - 2, blocks[((control >> 2) & 3) % 3]);
    ZCByteStream stream(framed.data(), framed.size());
    ZCBuffer in(&stream, 0);
    std::vector<double> times(count), values(count);
    std::vector<short> status(count);
    std::vector<int> last(count);
    const ZCValueOutputs out{times.data(), status.data(), values.data(), last.data(),
                             (control & 0x10) != 0};
    const int32_t version = (control & 1) ? 0x30100 : 0x30000;
    if (zc_read_value_items(in, count, version, (control & 2) != 0, out) == 0) (void)read_end(in);
    return 0;
}
