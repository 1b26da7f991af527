// Whole-second times in local time, and the sleep.
#include <chrono>
#include <climits>
#include <ctime>
#include <thread>

#include "zcapi4.h"

namespace {

// The calendar range times are accepted for; outside it encoding gives -1.
constexpr int kFirstYear = 1969;
constexpr int kLastYear = 3000;

void put(int* out, int value) {
    if (out) *out = value;
}

}  // namespace

extern "C" ZC_API int zc2_encode_time(int year, int month, int day, int hour, int minute, int second) {
    // Guards the field arithmetic below; such years are out of range anyway.
    if (year < INT_MIN + 1900 || month == INT_MIN) return -1;
    struct tm tm = {};
    tm.tm_sec = second;
    tm.tm_min = minute;
    tm.tm_hour = hour;
    tm.tm_mday = day;
    tm.tm_mon = month - 1;
    tm.tm_year = year - 1900;
    tm.tm_isdst = 0;  // standard time, whatever the season
    const time_t t = mktime(&tm);
    // mktime has normalised the fields: the range applies to the real date.
    const int real_year = tm.tm_year + 1900;
    if (t == static_cast<time_t>(-1) || real_year < kFirstYear || real_year > kLastYear) return -1;
    // The interface carries times in an int: a time past 2038 would be
    // truncated into a wrong one, so it is refused instead.
    if (t < INT_MIN || t > INT_MAX) return -1;
    return static_cast<int>(t);
}

extern "C" ZC_API void zc2_decode_time(int time, int* year, int* month, int* day, int* hour, int* minute,
                                       int* second) {
    // localtime_r need not look at TZ again; tzset makes a changed zone count,
    // as mktime does on the encoding side.
    tzset();
    const time_t t = time;
    struct tm tm;
    if (!localtime_r(&t, &tm)) return;
    put(year, tm.tm_year + 1900);
    put(month, tm.tm_mon + 1);
    put(day, tm.tm_mday);
    put(hour, tm.tm_hour);
    put(minute, tm.tm_min);
    put(second, tm.tm_sec);
}

extern "C" ZC_API void zc2_sleep(int milliseconds) {
    // A negative count would otherwise wrap into a near-endless wait.
    const long long wait = (milliseconds < 0 ? 0LL : static_cast<long long>(milliseconds)) + 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
}
