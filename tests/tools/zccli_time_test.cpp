// Time arguments of zccli: every accepted form against seconds computed
// independently, in a zone with daylight saving; malformed and
// out-of-range texts refused.
#include <cmath>
#include <string>
#include <vector>

#include "tools/zccli_time.h"
#include "zccli_tz.h"

namespace {

using zccli::format_local;
using zccli::parse_duration;
using zccli::parse_time;

constexpr double kNow = 1700000000;  // 2023-11-14 23:13:20 CET

class TimeParse : public FixedZone {};

struct Case {
    const char* text;
    double now;
    double expected;
};

TEST_F(TimeParse, AcceptedForms) {
    const std::vector<Case> cases = {
        {"now", kNow, kNow},
        {"NOW", kNow, kNow},
        {"-1h", kNow, kNow - 3600},
        {"-30m", kNow, kNow - 1800},
        {"-2d", kNow, kNow - 2 * 86400},
        {"-1w", kNow, kNow - 7 * 86400},
        {"+15s", kNow, kNow + 15},
        {"-1h30m", kNow, kNow - 5400},
        {"-1.5h", kNow, kNow - 5400},
        {"now-90s", kNow, kNow - 90},
        {"now+1d", kNow, kNow + 86400},
        {"@1700000000", 0, 1700000000},
        {"@1700000000.5", 0, 1700000000.5},
        // Local ISO 8601: winter is UTC+1, summer UTC+2.
        {"2026-12-12T10:00:00", kNow, 1797066000},
        {"2026-12-12 10:00", kNow, 1797066000},
        {"2026-12-12t10:00", kNow, 1797066000},
        {"2026-07-01T10:00:00", kNow, 1782892800},
        {"2026-12-12", kNow, 1797030000},
        {"2026-12-12T10:00:05.25", kNow, 1797066005.25},
        {"2024-02-29", kNow, 1709161200},
        // With a zone.
        {"2026-12-12T10:00:00Z", kNow, 1797069600},
        {"2026-12-12T10:00:00+02:00", kNow, 1797069600 - 7200},
        {"2026-12-12T10:00:00+0530", kNow, 1797049800},
        {"2026-12-12T10:00-05", kNow, 1797087600},
        // Calendar days, not 24-hour steps: 2026-03-29 has 23 hours.
        {"today", kNow, 1699916400},
        {"yesterday", kNow, 1699830000},
        {"today", 1774778400, 1774738800},
        {"yesterday", 1774778400, 1774652400},
    };
    for (const Case& c : cases) {
        double out = -1;
        std::string error;
        EXPECT_TRUE(parse_time(c.text, c.now, out, error)) << c.text << ": " << error;
        EXPECT_DOUBLE_EQ(out, c.expected) << c.text;
    }
}

TEST_F(TimeParse, RefusedTexts) {
    const std::vector<const char*> bad = {
        "", "-", "+", "-1", "1h", "-1x", "-h", "--1h", "-1h-", "now+", "nowish", "tomorrow", "@", "@abc",
        "@12x", "26-12-12", "2026-1-12", "2026-13-01", "2026-00-10", "2026-02-29", "2026-04-31",
        "2026-12-12T24:00", "2026-12-12T10:60", "2026-12-12T10:00:60", "2026-12-12T10",
        "2026-12-12T10:00:00+", "2026-12-12T10:00:00+02:", "2026-12-12T10:00:00+15", "2026-12-12T10:00:00.",
        "2026-12-12T10:00:00 junk", "2026-12-12X10:00", " now",
    };
    for (const char* text : bad) {
        double out = 42;
        std::string error;
        EXPECT_FALSE(parse_time(text, kNow, out, error)) << '"' << text << "\" gave " << out;
        EXPECT_NE(error.find(text), std::string::npos) << error;
        EXPECT_EQ(out, 42) << text;
    }
}

TEST_F(TimeParse, Durations) {
    const std::vector<std::pair<const char*, double>> good = {
        {"60", 60}, {"60s", 60}, {"5m", 300}, {"1h", 3600}, {"1h30m", 5400}, {"1.5h", 5400}, {"2d", 172800}, {"0.5", 0.5}};
    for (auto [text, seconds] : good) {
        double out = 0;
        std::string error;
        EXPECT_TRUE(parse_duration(text, out, error)) << text << ": " << error;
        EXPECT_DOUBLE_EQ(out, seconds) << text;
    }
    for (const char* text : {"", "0", "0s", "-5", "5x", "m", "1h-", "60 s"}) {
        double out = 0;
        std::string error;
        EXPECT_FALSE(parse_duration(text, out, error)) << text;
    }
}

TEST_F(TimeParse, LocalTextReadsBack) {
    EXPECT_EQ(format_local(kNow), "2023-11-14 23:13:20");
    EXPECT_EQ(format_local(kNow, true), "2023-11-14T23:13:20");
    EXPECT_EQ(format_local(kNow + 0.25), "2023-11-14 23:13:20.250");
    // A fraction that rounds to a whole second carries into the seconds.
    EXPECT_EQ(format_local(kNow + 0.9996), "2023-11-14 23:13:21");
    EXPECT_EQ(format_local(1782892800), "2026-07-01 10:00:00");
    EXPECT_EQ(format_local(NAN), "?");
    EXPECT_EQ(zccli::format_range(kNow - 3600, kNow), "2023-11-14 22:13:20 .. 23:13:20");
    EXPECT_EQ(zccli::format_range(kNow, kNow + 3600), "2023-11-14 23:13:20 .. 2023-11-15 00:13:20");
    for (double t : {kNow, 1782892800.0, 1797066005.25, 0.0}) {
        for (bool iso : {false, true}) {
            double back = -1;
            std::string error;
            ASSERT_TRUE(parse_time(format_local(t, iso), kNow, back, error)) << error;
            EXPECT_DOUBLE_EQ(back, t);
        }
    }
}

}  // namespace
