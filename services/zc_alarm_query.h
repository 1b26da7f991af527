// The alarm queries: a "Select" on "Alarm" (current alarms) or "AAlarm"
// (alarm history) with the filters of a condition text, on the client's
// primary connection; the rows become a self-contained ZCAlarmList whose
// entries are completed from the "Point" table.
#pragma once

#include <string>

#include "zcapi4.h"

struct ZCClient;

// The condition text the name-pattern forms build: "PN like '<pattern>'"
// (when given), "PN regexp '<regexp>'" (when not empty), "AL=<level>" (for
// levels 1..8), joined by " and ".
std::string zc_alarm_condition(const char* pattern, const std::string& regexp, unsigned level);
// The name pattern of an OEM group code and a name tail (at most its first
// three characters); empty for neither.
std::string zc_oem_pattern(int group, const char* tail);
