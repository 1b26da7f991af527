// Arbitrary bytes as a table message header, read through zc2_new_stream.
// Input: [block size][payload]; the payload is framed into blocks of the
// chosen size so items straddle block edges. A header that reads is written
// again, read back and written once more: both writes must be equal.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "tests/support/recording_stream.h"
#include "table/zc_service.h"
#include "zcapi4.h"

namespace {

std::vector<uint8_t> written(service_t* m) {
    RecordingStream sink;
    ZCBuffer out(&sink, 0);
    if (zc2_write_request(&out, m) != 0 || zc2_flush_content(&out) != 0) abort();
    return sink.written;
}

service_t* read_back(const std::vector<uint8_t>& framed) {
    ZCBuffer* in = zc2_new_stream(framed.data(), framed.size());
    service_t* m = nullptr;
    if (zc2_get_response(in, &m) != 0) abort();  // what we wrote must read
    zc2_free_stream(in);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> framed;
    append_framed(framed, data + 1, size - 1, 1 + static_cast<size_t>(data[0]) * 8);
    ZCBuffer* in = zc2_new_stream(framed.data(), framed.size());
    service_t* first = nullptr;
    const int rc = zc2_get_response(in, &first);
    zc2_free_stream(in);
    if (rc != 0) {
        if (first) abort();  // a failed read hands out nothing
        return 0;
    }
    const std::vector<uint8_t> once = written(first);
    service_t* second = read_back(once);
    if (written(second) != once) abort();
    zc2_free_response(first);
    zc2_free_response(second);
    return 0;
}
