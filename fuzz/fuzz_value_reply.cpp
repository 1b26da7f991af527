// Arbitrary bytes as a current-value reply (head, items, end marker),
// through the reader the value reads use.
//
// Input: a control byte, a count byte, then the reply, cut into blocks.
//   control bit 0: a server of version 0x30100 or later (codes after the tag)
//   control bit 1: 8-byte times
//   control bits 2-3: block size (7, 300, 65244) so records straddle blocks
//   count byte: number of items (0 to 255)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands/zc_value_reply.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t control = data[0];
    const uint32_t count = data[1];
    const size_t blocks[] = {7, 300, 65244};
    FramedInput input(data + 2, size - 2, blocks[((control >> 2) & 3) % 3]);
    ZCCursor in(input.in);
    std::vector<double> times(count), values(count);
    std::vector<short> status(count);
    std::vector<int> last(count);
    const ZCValueOutputs out{times.data(), status.data(), values.data(), last.data(),
                             (control & 0x10) != 0};
    const int32_t version = (control & 1) ? 0x30100 : 0x30000;
    zc_read_value_reply(in, count, version, (control & 2) != 0, out);
    return 0;
}
