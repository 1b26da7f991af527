// The 16-bit status word of values and alarms in words.
#pragma once

#include <string>

namespace zccli {

// "good", "bad" (bad quality, 0x0200) or "timeout" (no data, 0x8000).
const char* quality_text(int status);

// The other meaningful bits as comma-separated words, "" when none:
// "alarm high 2", "alarm low", "alarm", "unacked", "inhibited", "forced",
// "control".
std::string status_flags(int status);

// What an alarm record says, by the first rule that applies: "timeout",
// "bad quality", "cleared", "changed to 0"/"changed to 1" (digital points,
// value type 0x21), "low", "low 2" ... "high 4", else "unknown".
std::string alarm_text(int status, int value_type);

// Alarm state: 1 active and unacknowledged, 2 cleared but unacknowledged,
// 3 active and acknowledged, 0 none; and its word.
int alarm_state(int status);
const char* alarm_state_text(int state);

}  // namespace zccli
