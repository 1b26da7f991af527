// Local-time encoding and decoding of whole-second times, and the sleep.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "zcapi4.h"

namespace {

// Runs a test in a fixed time zone and restores the previous one.
class InZone {
public:
    // Saves TZ before overwriting it so the destructor can put it back; tzset makes the C library
    // reread the variable, without which local-time calls would keep using the old zone.
    explicit InZone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Restores TZ if it existed and removes it otherwise, then calls tzset again so later tests
    // see the original zone.
    ~InZone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

struct Fields {
    // Every field starts at -9 so one the decoder leaves unwritten shows up as a mismatch and not
    // as a plausible zero.
    int y = -9, mo = -9, d = -9, h = -9, mi = -9, s = -9;
    bool operator==(const Fields&) const = default;
};

Fields decode(int t) {
    Fields f;
    zc2_decode_time(t, &f.y, &f.mo, &f.d, &f.h, &f.mi, &f.s);
    return f;
}

// gtest calls this to print a failing Fields value as a date and time instead of raw bytes.
void PrintTo(const Fields& f, std::ostream* os) {
    *os << f.y << "-" << f.mo << "-" << f.d << " " << f.h << ":" << f.mi << ":" << f.s;
}

TEST(EncodeTime, EastOfGreenwich) {
    InZone zone("CST-8");
    // POSIX zone strings reverse the sign, so "CST-8" is UTC+8: 08:00 local on 1 Jan 1970 is time
    // 0, and local midnight on 1 Jan 2025 is eight hours before the UTC value.
    EXPECT_EQ(zc2_encode_time(1970, 1, 1, 8, 0, 0), 0);
    EXPECT_EQ(zc2_encode_time(2025, 1, 1, 0, 0, 0), 1735689600 - 8 * 3600);
    EXPECT_EQ(decode(0), (Fields{1970, 1, 1, 8, 0, 0}));
    EXPECT_EQ(decode(1735689600 - 8 * 3600), (Fields{2025, 1, 1, 0, 0, 0}));
}

TEST(EncodeTime, OutOfRangeFieldsAreNormalised) {
    InZone zone("CST-8");
    // Month 13 of 2024 rolls into January 2025, so both calls must give the same time.
    const int t = zc2_encode_time(2024, 13, 1, 0, 0, 0);
    EXPECT_EQ(t, zc2_encode_time(2025, 1, 1, 0, 0, 0));
    EXPECT_EQ(decode(t), (Fields{2025, 1, 1, 0, 0, 0}));
    // 2024 is a leap year: 30 February is 1 March, hour 24 carries to 2 March, and minute 60 and
    // second 60 carry to 01:01:00.
    EXPECT_EQ(zc2_encode_time(2024, 2, 30, 24, 60, 60), zc2_encode_time(2024, 3, 2, 1, 1, 0));
    // A second of -1 borrows back across the year boundary.
    EXPECT_EQ(zc2_encode_time(2024, 1, 1, 0, 0, -1), zc2_encode_time(2023, 12, 31, 23, 59, 59));
}

// Encoding takes every date as standard time; decoding applies daylight
// saving, so a summer time comes back an hour later.
TEST(EncodeTime, DaylightSavingZone) {
    // One hour east of UTC in standard time, with summer time from the last Sunday of March to the
    // last Sunday of October at 03:00.
    InZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const int summer = zc2_encode_time(2024, 7, 1, 12, 0, 0);
    EXPECT_EQ(summer, 1719835200 - 3600);  // 12:00 at UTC+1
    EXPECT_EQ(decode(summer), (Fields{2024, 7, 1, 13, 0, 0}));
    const int winter = zc2_encode_time(2024, 1, 15, 12, 0, 0);
    // In January no summer hour applies, so the time decodes to the same fields it was encoded
    // from.
    EXPECT_EQ(decode(winter), (Fields{2024, 1, 15, 12, 0, 0}));
}

TEST(EncodeTime, YearsOutsideTheRangeGiveMinusOne) {
    InZone zone("UTC0");
    // Only dates whose normalised year lies from 1969 to 3000 are accepted; the cases below probe
    // both ends.
    EXPECT_EQ(zc2_encode_time(1900, 1, 1, 0, 0, 0), -1);
    EXPECT_EQ(zc2_encode_time(1968, 12, 31, 0, 0, 0), -1);
    EXPECT_EQ(zc2_encode_time(3001, 1, 1, 0, 0, 0), -1);
    EXPECT_EQ(zc2_encode_time(3000, 13, 1, 0, 0, 0), -1);  // normalises into 3001
    // Extreme arguments must still end in -1 from the range check and not in some other value.
    EXPECT_EQ(zc2_encode_time(INT_MIN, INT_MIN, 1, 0, 0, 0), -1);
    EXPECT_EQ(zc2_encode_time(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX), -1);
    // The range is checked on the normalised date.
    EXPECT_EQ(zc2_encode_time(1968, 13, 1, 0, 0, 0), -31536000);
    // Two seconds before the epoch gives -2, a real time; this instant is chosen so it does not
    // coincide with the -1 error value.
    EXPECT_EQ(zc2_encode_time(1969, 12, 31, 23, 59, 58), -2);
}

// The interface carries times in an int: later times are refused rather
// than wrapped into wrong ones.
TEST(EncodeTime, TimesBeyondAnIntGiveMinusOne) {
    InZone zone("UTC0");
    // INT_MAX seconds is 03:14:07 UTC on 19 January 2038, the last time an int holds; one second
    // later gives -1.
    EXPECT_EQ(zc2_encode_time(2038, 1, 19, 3, 14, 7), INT_MAX);
    EXPECT_EQ(zc2_encode_time(2038, 1, 19, 3, 14, 8), -1);
    // 2999 passes the year check, but its time does not fit an int, so it is refused too.
    EXPECT_EQ(zc2_encode_time(2999, 1, 1, 0, 0, 0), -1);
}

TEST(DecodeTime, NullPointersAreSkippedOneByOne) {
    InZone zone("UTC0");
    int year = 0, hour = 0, second = 0;
    // 86400 + 3600 + 5 is 01:00:05 on 2 January 1970; month, day and minute are skipped while the
    // other three are written.
    zc2_decode_time(86400 + 3600 + 5, &year, nullptr, nullptr, &hour, nullptr, &second);
    EXPECT_EQ(year, 1970);
    EXPECT_EQ(hour, 1);
    EXPECT_EQ(second, 5);
    // With every pointer null the call must return without writing anything.
    zc2_decode_time(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(DecodeTime, NegativeTimesBreakDown) {
    InZone zone("UTC0");
    EXPECT_EQ(decode(-1), (Fields{1969, 12, 31, 23, 59, 59}));
    // INT_MIN seconds breaks down to 20:45:52 on 13 December 1901, so negative times are broken
    // down and not refused.
    EXPECT_EQ(decode(INT_MIN), (Fields{1901, 12, 13, 20, 45, 52}));
}

TEST(DecodeTime, FollowsAChangedZone) {
    {
        // This zone is restored when the inner scope ends, before the second one is set.
        InZone zone("UTC0");
        EXPECT_EQ(decode(0).h, 0);
    }
    InZone zone("JST-9");
    // JST-9 is UTC+9, so time 0 reads as hour 9; the zone is taken up at each call and not kept
    // from an earlier one.
    EXPECT_EQ(decode(0).h, 9);
}

TEST(Sleep, AlwaysYieldsAtLeastAMillisecond) {
    // Zero, negative and INT_MIN requests must all sleep at least a millisecond yet return within
    // five seconds, so a negative count never turns into a long wait.
    for (int ms : {0, -5, INT_MIN}) {
        const auto start = std::chrono::steady_clock::now();
        zc2_sleep(ms);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(1)) << ms;
        EXPECT_LT(took, std::chrono::seconds(5)) << ms;
    }
    const auto start = std::chrono::steady_clock::now();
    zc2_sleep(20);
    // The test expects more than the request: 20 ms must take at least 21 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(21));
}

}  // namespace
