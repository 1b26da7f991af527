// Arbitrary bytes as an alarm reply: the head with its record count, the
// records and the end marker through the alarm reply reader; a result that
// survives is fetched to its end, and once more past it.
//
// Input: a control byte, then the reply, cut into blocks.
//   control bit 1: 8-byte times (else 4-byte)
//   control bits 2-3: block size (16, 300, 65244) so records straddle blocks
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/zc_alarm_record.h"
#include "commands/zc_result.h"
#include "fuzz_support.h"
#include "zcapi4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    const size_t blocks[] = {16, 300, 65244};
    FramedInput input(data + 1, size - 1, blocks[((control >> 2) & 3) % 3]);
    ZCCursor in(input.in);
    std::unique_ptr<ZCResult> result;
    zc_read_alarm_reply(in, (control & 2) != 0, result);
    if (!in.ok()) return 0;
    ZCAlarmValue value{};
    int fetched = 0;
    while (zc2_alarm_fetch_value(result.get(), &value) == 1) ++fetched;
    if (fetched != zc2_alarm_num_rows(result.get())) __builtin_trap();
    if (zc2_alarm_fetch_value(result.get(), &value) != 0) __builtin_trap();
    return 0;
}
