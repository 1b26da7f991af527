// The terminal chart of zccli trend: its size whatever the data, bars that
// follow the values, empty columns where no value is in force, and the
// ASCII form.
#include <algorithm>
#include <string>
#include <vector>

#include "tools/zccli_chart.h"
#include "zccli_tz.h"

namespace {

using zccli::ChartOptions;
using zccli::display_width;
using zccli::render_chart;
using zccli::Sample;
using zccli::Series;

// One-hour window shared by every chart here.
constexpr double kFrom = 1700000000;
constexpr double kTo = kFrom + 3600;

class Chart : public FixedZone {};

// Builds n samples evenly spaced from kFrom to kTo, rising linearly from lo to hi; n must be at
// least 2, since i / (n - 1) divides by n - 1. A third field of 0 marks a sample with data.
Series ramp(int n, double lo, double hi) {
    Series s{"UNIT1.GEN.MW", "raw", {}, false, "", {}};
    for (int i = 0; i < n; ++i)
        s.samples.push_back({kFrom + 3600.0 * i / (n - 1), lo + (hi - lo) * i / (n - 1), 0});
    return s;
}

std::vector<std::string> code_points(const std::string& line) {
    std::vector<std::string> out;
    for (size_t i = 0; i < line.size(); ++i) {
        // A byte not of the form 10xxxxxx starts a new UTF-8 code point, and continuation bytes
        // join the last one, so the line must start with a lead byte.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) out.emplace_back();
        out.back() += line[i];
    }
    return out;
}

int eighths_of(const std::string& glyph) {
    // A glyph's index is its height: space is 0, U+2581 is one eighth, and so on up to the full
    // block U+2588 at 8. Any other glyph gives -1.
    static const std::vector<std::string> blocks = {" ", "\u2581", "\u2582", "\u2583", "\u2584",
                                                    "\u2585", "\u2586", "\u2587", "\u2588"};
    auto it = std::find(blocks.begin(), blocks.end(), glyph);
    return it == blocks.end() ? -1 : static_cast<int>(it - blocks.begin());
}

// Bar height of each column in eighths, read back from the bar rows.
std::vector<int> bar_heights(const std::vector<std::string>& lines, int rows) {
    std::vector<int> heights;
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> cps = code_points(lines[1 + r]);
        auto axis = std::find_if(cps.begin(), cps.end(), [](const std::string& c) {
            return c == "\u2502" || c == "\u2524";
        });
        EXPECT_NE(axis, cps.end()) << lines[1 + r];
        std::vector<std::string> cells(axis + 1, cps.end());
        heights.resize(cells.size(), 0);
        for (size_t c = 0; c < cells.size(); ++c) {
            int e = eighths_of(cells[c]);
            EXPECT_GE(e, 0) << "unexpected glyph " << cells[c];
            // Summing over the rows gives each column's height, so a full column in 8 rows is 64.
            heights[c] += e;
        }
    }
    return heights;
}

TEST_F(Chart, SizeHoldsForAnyData) {
    struct Size { int width, height; bool ascii; int lines, max_width; };
    // Line count is height plus 3, so 12 rows give 15 lines. The 5x0 case is widened to
    // kChartMinWidth, and its five lines count two bar rows plus three.
    const std::vector<Size> sizes = {
        {80, 12, false, 15, 80}, {120, 20, false, 23, 120}, {40, 4, true, 7, 40},
        {24, 2, false, 5, 24},   {5, 0, false, 2 + 3, zccli::kChartMinWidth},
    };
    // A steady ramp, a two-sample span of 2e9, a flat line, and a single sample flagged 0x8000.
    std::vector<Series> data = {ramp(61, 275, 325), ramp(2, -1e9, 1e9), ramp(5, 7, 7), Series{"X", "raw", {}, false, "", {}}};
    data.back().samples.push_back({kFrom + 10, 1, 0x8000});
    for (const Size& z : sizes) {
        for (const Series& s : data) {
            auto lines = render_chart(s, kFrom, kTo, ChartOptions{z.width, z.height, z.ascii});
            ASSERT_EQ(lines.size(), static_cast<size_t>(z.lines)) << z.width << "x" << z.height;
            for (const std::string& l : lines) EXPECT_LE(display_width(l), static_cast<size_t>(z.max_width)) << l;
            for (int r = 1; r <= std::max(z.height, zccli::kChartMinHeight); ++r)
                EXPECT_EQ(display_width(lines[r]), static_cast<size_t>(z.max_width)) << lines[r];
            if (!z.ascii) continue;
            for (const std::string& l : lines)
                for (char c : l) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << l;
        }
    }
}

TEST_F(Chart, BarsFollowTheValues) {
    const int rows = 8;
    // 121 samples rising from 0 to 100 over 8 rows: heights must never fall, must reach 64 at the
    // end, and must be near 32 (within 3) midway.
    auto lines = render_chart(ramp(121, 0, 100), kFrom, kTo, ChartOptions{70, rows, false});
    std::vector<int> h = bar_heights(lines, rows);
    ASSERT_GT(h.size(), 40u);
    EXPECT_TRUE(std::is_sorted(h.begin(), h.end())) << lines[1];
    EXPECT_LE(h.front(), 2);
    EXPECT_EQ(h.back(), rows * 8);
    // Midway the bar is about half the height.
    EXPECT_NEAR(h[h.size() / 2], rows * 4, 3);
    EXPECT_NE(lines[0].find("UNIT1.GEN.MW"), std::string::npos);
    EXPECT_NE(lines[0].find("121 records"), std::string::npos);
}

TEST_F(Chart, ValuesHoldUntilARecordWithoutData) {
    Series s{"P", "raw", {}, true, "", {}};
    // 10 from +600 s, a record without data (flag 0x8000) at +1800 s, and 20 from +2400 s; 20 is
    // the maximum, so it fills its column.
    s.samples = {{kFrom + 600, 10, 0}, {kFrom + 1800, 0x0, 0x8000}, {kFrom + 2400, 20, 0}};
    const int rows = 4;
    auto lines = render_chart(s, kFrom, kTo, ChartOptions{62, rows, false});
    std::vector<int> h = bar_heights(lines, rows);
    size_t cols = h.size();
    // Maps a time to its column: with 50 columns, +1200 s gives 1200 / 3600 * 50 = 16.67, which
    // truncates to column 16.
    auto col = [&](double t) { return static_cast<size_t>((t - kFrom) / 3600 * cols); };
    EXPECT_EQ(h[0], 0);                           // before the first record
    EXPECT_EQ(h[col(kFrom + 1200)], h[col(kFrom + 700)]);  // 10 holds
    EXPECT_GT(h[col(kFrom + 1200)], 0);
    EXPECT_EQ(h[col(kFrom + 2100)], 0);           // no data
    EXPECT_EQ(h[cols - 1], rows * 8);             // 20 holds to the end
    EXPECT_LT(h[col(kFrom + 1200)], h[cols - 1]);
}

TEST_F(Chart, NothingToDrawSaysSo) {
    Series s{"P", "avg", {}, false, "", {}};
    auto lines = render_chart(s, kFrom, kTo, ChartOptions{80, 6, false});
    // Six bar rows plus three lines, the same count as in SizeHoldsForAnyData, even with no
    // samples.
    ASSERT_EQ(lines.size(), 9u);
    bool said = false;
    for (const std::string& l : lines) said |= l.find("no values") != std::string::npos;
    EXPECT_TRUE(said);
}

TEST_F(Chart, TimeAxisLabelsTheLocalClock) {
    // 09:00 to 10:00 local (UTC+1): labels are local clock times.
    double from = 1797062400, to = from + 3600;
    auto lines = render_chart(ramp(2, 0, 1), from, to, ChartOptions{100, 4, false});
    // The time labels are on the last line.
    const std::string& labels = lines.back();
    EXPECT_NE(labels.find("09:"), std::string::npos) << labels;
    EXPECT_EQ(labels.find("08:"), std::string::npos) << labels;
}

}  // namespace
