#include "services/zc_alarm_text.h"

namespace {

// Descriptions as GBK bytes (code page 936).
constexpr char kTimeout[] = "\xca\xfd\xbe\xdd\xb3\xac\xca\xb1";     // data timeout
constexpr char kBadQuality[] = "\xd6\xca\xc1\xbf\xbb\xb5";           // bad quality
constexpr char kCleared[] = "\xb1\xa8\xbe\xaf\xbb\xd6\xb8\xb4";     // alarm cleared
constexpr char kToZero[] = "\xb1\xe4" "0" "\xb1\xa8\xbe\xaf";       // change to 0
constexpr char kToOne[] = "\xb1\xe4" "1" "\xb1\xa8\xbe\xaf";        // change to 1
constexpr char kUnknown[] = "\xce\xb4\xd6\xaa\xb1\xa8\xbe\xaf";     // unknown alarm

// Limit alarms by DS AND 0x9F: active bit, low (0x04) / high (0x08), and the
// level in 0x10 and 0x02 (none: 1, 0x10: 2, 0x02: 3, both: 4).
struct LimitText {
    uint16_t bits;
    const char* text;
};
constexpr LimitText kLimits[] = {
    {0x84, "\xb5\xcd\xcf\xde\xb1\xa8\xbe\xaf"},          // low limit
    {0x94, "\xb5\xcd" "2" "\xcf\xde\xb1\xa8\xbe\xaf"},   // low limit 2
    {0x86, "\xb5\xcd" "3" "\xcf\xde\xb1\xa8\xbe\xaf"},   // low limit 3
    {0x96, "\xb5\xcd" "4" "\xcf\xde\xb1\xa8\xbe\xaf"},   // low limit 4
    {0x88, "\xb8\xdf\xcf\xde\xb1\xa8\xbe\xaf"},          // high limit
    {0x98, "\xb8\xdf" "2" "\xcf\xde\xb1\xa8\xbe\xaf"},   // high limit 2
    {0x8A, "\xb8\xdf" "3" "\xcf\xde\xb1\xa8\xbe\xaf"},   // high limit 3
    {0x9A, "\xb8\xdf" "4" "\xcf\xde\xb1\xa8\xbe\xaf"},   // high limit 4
};

constexpr int32_t kDigitalPoint = 1;

}  // namespace

int32_t zc_alarm_state(uint16_t ds) {
    switch (ds & 0xA0) {
        case 0xA0: return 1;
        case 0x20: return 2;
        case 0x80: return 3;
        default: return 0;
    }
}

const char* zc_alarm_description(int32_t rt, uint16_t ds) {
    if (ds & 0x8000) return kTimeout;
    if (ds & 0x0200) return kBadQuality;
    if (!(ds & 0x0080)) return kCleared;
    if (rt == kDigitalPoint) return (ds & 0x0001) ? kToOne : kToZero;
    for (const LimitText& l : kLimits)
        if ((ds & 0x9F) == l.bits) return l.text;
    return kUnknown;
}
