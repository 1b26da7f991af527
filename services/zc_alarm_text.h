// What an alarm's status word "DS" says, in the forms an alarm list gives:
// the alarm state (active and/or unacknowledged) and a readable
// description of the kind of alarm (GBK text, as operators' displays show).
#pragma once

#include <cstdint>

// 1 active and unacknowledged, 2 cleared but unacknowledged, 3 active and
// acknowledged, 0 otherwise.
int32_t zc_alarm_state(uint16_t ds);

// The description of an alarm of a point of type `rt` with status `ds`.
const char* zc_alarm_description(int32_t rt, uint16_t ds);
