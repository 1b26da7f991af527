// Arbitrary bytes as a history reply (head, point data in either form, end
// marker) through the reader the history reads use; every result that
// survives is walked by the fetch calls and turned into a span.
//
// Input: a control byte, a modes byte, then the reply, cut into blocks.
//   control bit 0: tagged chunks (else point by point)
//   control bit 1: 8-byte times
//   control bits 2-3: block size (16, 300, 65244) so records straddle blocks
//   control bits 4-5: number of points - 1 (1 to 4)
//   modes byte: two bits per point picking raw, avg, stat or an unreadable
//               mode 3
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/zc_history_reply.h"
#include "commands/zc_result.h"
#include "fuzz_support.h"
#include "zcapi4.h"

namespace {

void walk(ZCResult& r) {
    double t = 0, v = 0;
    short s = 0;
    ZCStatValue stat{};
    if (r.kind == ZC_RESULT_STATS) {
        while (zc2_fetch_stat_value(&r, &stat) == 1) {
        }
        return;
    }
    if (r.mode == 0 && r.cursor) {
        int n = 0;
        double* times = nullptr;
        double* values = nullptr;
        short* statuses = nullptr;
        r.interval = 1;
        r.end = r.begin + 1000;
        zc2_raw_to_span(&r, &n, &times, &statuses, &values);
        for (int i = 0; i < n; ++i) t += times[i] + values[i] + statuses[i];
    }
    while (zc2_fetch_timed_value(&r, &t, &s, &v) == 1) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t control = data[0], modes = data[1];
    const size_t blocks[] = {16, 300, 65244};
    FramedInput input(data + 2, size - 2, blocks[((control >> 2) & 3) % 3]);
    ZCCursor in(input.in);
    const int count = ((control >> 4) & 3) + 1;
    const int32_t mode_of[] = {0, 11, 15, 3};
    std::vector<std::unique_ptr<ZCResult>> owned;
    std::vector<ZCResult*> results;
    for (int i = 0; i < count; ++i) {
        owned.push_back(zc_make_result());
        owned.back()->mode = mode_of[(modes >> (2 * i)) & 3];
        owned.back()->time_format = (control & 2) ? 1 : 0;
        results.push_back(owned.back().get());
    }
    int errors[4] = {};
    const ZCHistoryForm form = (control & 1) ? ZCHistoryForm::kTagged : ZCHistoryForm::kPoints;
    zc_read_history_reply(in, form, results.data(), count, errors);
    if (!in.ok()) return 0;
    for (auto& r : owned) walk(*r);
    return 0;
}
