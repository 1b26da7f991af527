// Status words and values as zccli prints them.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/zccli_format.h"
#include "tools/zccli_status.h"

namespace {

TEST(StatusText, QualityAndFlags) {
    struct Case { int status; const char* quality; const char* flags; };
    const std::vector<Case> cases = {
        {0x0000, "good", ""},
        {0x8000, "timeout", ""},
        {0x8200, "timeout", ""},
        {0x0200, "bad", ""},
        {0x00A8, "good", "alarm high, unacked"},
        {0x0098, "good", "alarm high 2"},
        {0x008A, "good", "alarm high 3"},
        {0x0096, "good", "alarm low 4"},
        {0x0084 | 0x0040, "good", "alarm low, inhibited"},
        {0x0080, "good", "alarm"},
        {0x0100 | 0x2000, "good", "forced, control"},
        {0xFFFF, "timeout", "alarm, unacked, inhibited, forced, control"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(zccli::quality_text(c.status), c.quality) << std::hex << c.status;
        EXPECT_EQ(zccli::status_flags(c.status), c.flags) << std::hex << c.status;
    }
}

TEST(StatusText, AlarmDescriptions) {
    struct Case { int status; int type; const char* text; int state; };
    const std::vector<Case> cases = {
        {0x8080, 0x20, "timeout", 3},
        {0x0280, 0x20, "bad quality", 3},
        {0x0020, 0x20, "cleared", 2},
        {0x00A1, 0x21, "changed to 1", 1},
        {0x0080, 0x21, "changed to 0", 3},
        {0x0084, 0x20, "low", 3},
        {0x0094, 0x20, "low 2", 3},
        {0x0086, 0x24, "low 3", 3},
        {0x0096, 0x20, "low 4", 3},
        {0x00A8, 0x20, "high", 1},
        {0x0098, 0x22, "high 2", 3},
        {0x008A, 0x23, "high 3", 3},
        {0x009A, 0x20, "high 4", 3},
        {0x008C, 0x20, "unknown", 3},
        {0x0081, 0x20, "unknown", 3},
        {0x0000, 0x20, "cleared", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zccli::alarm_text(c.status, c.type), c.text) << std::hex << c.status;
        EXPECT_EQ(zccli::alarm_state(c.status), c.state) << std::hex << c.status;
    }
}

TEST(ValueText, ShortestTextThatReadsBack) {
    EXPECT_EQ(zccli::format_value(static_cast<float>(12.345)), "12.345");
    EXPECT_EQ(zccli::format_value(1820150.123), "1820150.123");
    EXPECT_EQ(zccli::format_value(8), "8");
    EXPECT_EQ(zccli::format_value(-0.5), "-0.5");
    EXPECT_EQ(zccli::format_value(NAN), "nan");
    EXPECT_EQ(zccli::format_value(-INFINITY), "-inf");
    EXPECT_EQ(zccli::format_value(1700000000), "1700000000");
    EXPECT_EQ(zccli::format_value(1700000000.5), "1700000000.5");
    EXPECT_EQ(zccli::format_value(1e8), "100000000");
    EXPECT_EQ(zccli::format_value(static_cast<float>(-9.215448e-08)), "-9.215448e-08");
    EXPECT_EQ(zccli::format_value(0.0), "0");
    for (double v : {16.712345678901234, 1e-300, 3.4e38, 0.1, 61234.0})
        EXPECT_EQ(std::stod(zccli::format_value(v)), v) << v;
    EXPECT_EQ(zccli::format_status(0x280), "0x0280");
    EXPECT_EQ(zccli::format_status(-32768), "0x8000");
}

TEST(ValueText, ShortFormForTables) {
    const std::vector<std::pair<double, const char*>> cases = {
        {16.699999999092462, "16.7"},       {27.798242286262393, "27.7982423"},
        {1820289.4166666723, "1820289.42"}, {299.5833333333333, "299.583333"},
        {static_cast<float>(12.345), "12.345"}, {-0.1, "-0.1"},
        {1234567890.123, "1234567890"},     {1.5e-5, "1.5e-05"},
        {8, "8"},
    };
    for (auto [v, text] : cases) EXPECT_EQ(zccli::format_short(v), text) << v;
}

TEST(ValueText, CsvFields) {
    EXPECT_EQ(zccli::csv_field("UNIT1.GEN.MW"), "UNIT1.GEN.MW");
    EXPECT_EQ(zccli::csv_field("alarm high, unacked"), "\"alarm high, unacked\"");
    EXPECT_EQ(zccli::csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(zccli::csv_field("a\nb"), "\"a\nb\"");
}

}  // namespace
