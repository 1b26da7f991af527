#include "zccli_status.h"

namespace zccli {

namespace {

constexpr int kNoData = 0x8000;
constexpr int kBad = 0x0200;
constexpr int kAlarm = 0x0080;    // an alarm is active
constexpr int kUnacked = 0x0020;  // cleared by acknowledging
constexpr int kInhibit = 0x0040;
constexpr int kForced = 0x0100;
constexpr int kControl = 0x2000;
constexpr int kLow = 0x04, kHigh = 0x08;
constexpr int kLevel2 = 0x10, kLevel3 = 0x02;

// "low", "high 2", ...: the limit that a status word's alarm bits name;
// "" when they name none.
std::string limit_text(int status) {
    int bits = status & 0x1E;
    const char* side = (bits & 0x0C) == kLow ? "low" : (bits & 0x0C) == kHigh ? "high" : nullptr;
    if (!side) return "";
    int level = 1 + ((bits & kLevel2) ? 1 : 0) + ((bits & kLevel3) ? 2 : 0);
    return level == 1 ? side : std::string(side) + " " + std::to_string(level);
}

void append(std::string& list, const std::string& word) {
    if (!list.empty()) list += ", ";
    list += word;
}

}  // namespace

const char* quality_text(int status) {
    if (status & kNoData) return "timeout";
    if (status & kBad) return "bad";
    return "good";
}

std::string status_flags(int status) {
    std::string out;
    if (status & kAlarm) {
        std::string limit = limit_text(status);
        append(out, limit.empty() ? "alarm" : "alarm " + limit);
    }
    if (status & kUnacked) append(out, "unacked");
    if (status & kInhibit) append(out, "inhibited");
    if (status & kForced) append(out, "forced");
    if (status & kControl) append(out, "control");
    return out;
}

std::string alarm_text(int status, int value_type) {
    if (status & kNoData) return "timeout";
    if (status & kBad) return "bad quality";
    if (!(status & kAlarm)) return "cleared";
    if (value_type == 0x21) return (status & 1) ? "changed to 1" : "changed to 0";
    // Only the limit codes the alarm descriptions know; anything else in
    // bits 0x1E is an unknown alarm.
    switch (status & 0x9F) {
        case 0x84: case 0x94: case 0x86: case 0x96:
        case 0x88: case 0x98: case 0x8A: case 0x9A: return limit_text(status);
        default: return "unknown";
    }
}

int alarm_state(int status) {
    switch (status & (kAlarm | kUnacked)) {
        case kAlarm | kUnacked: return 1;
        case kUnacked: return 2;
        case kAlarm: return 3;
        default: return 0;
    }
}

const char* alarm_state_text(int state) {
    switch (state) {
        case 1: return "active, unacked";
        case 2: return "cleared, unacked";
        case 3: return "active, acked";
        default: return "none";
    }
}

}  // namespace zccli
