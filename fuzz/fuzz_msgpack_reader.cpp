// Arbitrary bytes through every MessagePack reader (and the fixed-width
// string readers). Input: [block size][op count n][n op bytes][payload]; the
// payload is framed into uncompressed blocks of the chosen size so items
// straddle block boundaries, and the ops pick the reader for each next item.
// Everything a reader allocates is freed. No crash, no leak, no read past the
// input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {
void release(TypedValue& v) {
    if (v.type == VALUE_STRING || v.type == VALUE_BINARY) std::free(v.payload.bytes);
}

int one_read(ZCBuffer& buf, uint8_t op) {
    int64_t n = 0;
    uint32_t len = 0;
    int8_t type = 0;
    char small[64];
    switch (op % 11) {
    case 0: return buf.unpack_array(n);
    case 1: return buf.unpack_map(n);
    case 2: return buf.unpack_binary_length(len);
    case 3: return buf.unpack_ext_header(len, type);
    case 4: return buf.unpack_int(n);
    case 5: return buf.unpack_nil();
    case 6: return buf.unpack_string_into(small, std::min<size_t>(op >> 2, sizeof small));
    case 7: {
        char* text = nullptr;
        size_t length = 0;
        int r = buf.unpack_string(text, length);
        std::free(text);
        return r;
    }
    case 9: {
        std::string s;
        size_t length = 0;
        int r = buf.read_string(s);
        return r != 0 ? r : buf.read_string_into(small, std::min<size_t>(op >> 2, sizeof small), length);
    }
    case 10: {
        uint64_t v = 0;
        return buf.read_u64(v);
    }
    default: {
        TypedValue v{};
        int r = buf.unpack_value(v);
        release(v);
        return r;
    }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t chunk = 1 + static_cast<size_t>(data[0]) * 4;
    const size_t nops = std::min<size_t>(data[1], size - 2);
    const uint8_t* ops = data + 2;
    FramedInput input(data + 2 + nops, size - 2 - nops, chunk);
    ZCBuffer& buf = input.in;
    for (size_t i = 0; i < 4096; ++i) {
        const uint8_t op = nops ? ops[i % nops] : 8;  // with no ops: unpack_value throughout
        if (one_read(buf, op) != 0) break;
    }
    return 0;
}
