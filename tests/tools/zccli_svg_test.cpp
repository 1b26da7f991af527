// The SVG of zccli trend --svg: a well-formed document of the asked size,
// every coordinate inside it, titles escaped, lines broken at records
// without data, bad-quality records marked.
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tools/zccli_svg.h"
#include "zccli_tz.h"

namespace {

using zccli::render_svg;
using zccli::Sample;
using zccli::Series;
using zccli::SvgOptions;

constexpr double kFrom = 1700000000;
constexpr double kTo = kFrom + 3600;

class Svg : public FixedZone {};

// A small XML well-formedness check: elements nest and close, attribute
// values are quoted, '&' starts a known entity, no stray '<' or '>' in text.
std::string xml_problem(const std::string& doc) {
    std::vector<std::string> open;
    size_t i = 0;
    if (doc.compare(0, 5, "<?xml") == 0) i = doc.find("?>") + 2;
    static const std::regex tag(R"(^<(/?)([A-Za-z][\w:-]*)((?:\s+[\w:-]+="[^"<&]*(?:&(?:amp|lt|gt|quot|apos);[^"<&]*)*")*)\s*(/?)>)");
    int roots = 0;
    while (i < doc.size()) {
        if (doc[i] == '<') {
            std::smatch m;
            std::string rest = doc.substr(i, 4096);
            if (!std::regex_search(rest, m, tag)) return "bad tag at " + std::to_string(i) + ": " + rest.substr(0, 60);
            if (m[1].length()) {
                if (open.empty() || open.back() != m[2]) return "unbalanced </" + m[2].str() + ">";
                open.pop_back();
            } else if (!m[4].length()) {
                if (open.empty()) ++roots;
                open.push_back(m[2]);
            }
            i += m[0].length();
        } else {
            if (doc[i] == '>') return "stray > at " + std::to_string(i);
            if (doc[i] == '&') {
                static const std::regex entity(R"(^&(amp|lt|gt|quot|apos);)");
                std::string rest = doc.substr(i, 8);
                if (!std::regex_search(rest, entity)) return "bad entity at " + std::to_string(i);
            }
            if (open.empty() && !std::isspace(static_cast<unsigned char>(doc[i]))) return "text outside the root";
            ++i;
        }
    }
    if (!open.empty()) return "unclosed <" + open.back() + ">";
    return roots == 1 ? "" : "root count " + std::to_string(roots);
}

std::vector<double> numbers_of(const std::string& doc, const std::string& attr) {
    std::vector<double> out;
    std::regex re("\\s" + attr + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), re); it != std::sregex_iterator(); ++it) {
        std::string v = (*it)[1];
        for (char& c : v)
            if (c == ',') c = ' ';
        char* p = v.data();
        char* end = nullptr;
        for (double d = std::strtod(p, &end); end != p; d = std::strtod(p, &end)) {
            out.push_back(d);
            p = end;
        }
    }
    return out;
}

size_t count(const std::string& doc, const std::string& what) {
    size_t n = 0;
    for (size_t at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
    return n;
}

Series sine(int n) {
    Series s{"UNIT1.BOILER.DRUM_LVL", "raw", {}, false, "", {}};
    for (int i = 0; i < n; ++i) s.samples.push_back({kFrom + 3600.0 * i / (n - 1), 40 * std::sin(i / 5.0), 0});
    return s;
}

TEST_F(Svg, WellFormedAndInsideItsSize) {
    Series odd{"R", "raw", {}, false, "", {}};
    odd.samples = {{kFrom - 10, 1e300, 0}, {kFrom + 5, NAN, 0}, {kFrom + 6, -1e300, 0x200}, {kTo + 50, 3, 0}};
    struct Size { int w, h, expect_w, expect_h; };
    for (Size z : {Size{800, 320, 800, 320}, Size{1200, 500, 1200, 500}, Size{10, 10, zccli::kSvgMinWidth, zccli::kSvgMinHeight}}) {
        for (const Series& s : {sine(61), odd, Series{"E", "avg", {}, false, "", {}}}) {
            std::string doc = render_svg(s, kFrom, kTo, SvgOptions{z.w, z.h});
            EXPECT_EQ(xml_problem(doc), "") << doc;
            std::string size = "width=\"" + std::to_string(z.expect_w) + "\" height=\"" + std::to_string(z.expect_h) +
                               "\" viewBox=\"0 0 " + std::to_string(z.expect_w) + " " + std::to_string(z.expect_h) + "\"";
            EXPECT_NE(doc.find(size), std::string::npos) << doc.substr(0, 300);
            for (const char* a : {"x", "x1", "x2", "cx"})
                for (double v : numbers_of(doc, a)) EXPECT_TRUE(v >= 0 && v <= z.expect_w) << a << "=" << v;
            for (const char* a : {"y", "y1", "y2", "cy"})
                for (double v : numbers_of(doc, a)) EXPECT_TRUE(v >= 0 && v <= z.expect_h) << a << "=" << v;
            std::vector<double> pts = numbers_of(doc, "points");
            for (size_t i = 0; i + 1 < pts.size(); i += 2) {
                EXPECT_TRUE(pts[i] >= 0 && pts[i] <= z.expect_w) << pts[i];
                EXPECT_TRUE(pts[i + 1] >= 0 && pts[i + 1] <= z.expect_h) << pts[i + 1];
            }
        }
    }
}

TEST_F(Svg, TitleIsEscaped) {
    Series s = sine(5);
    s.name = "A<B>&\"C\"'D'";
    std::string doc = render_svg(s, kFrom, kTo, SvgOptions{});
    EXPECT_EQ(xml_problem(doc), "");
    EXPECT_EQ(doc.find("A<B>"), std::string::npos);
    EXPECT_NE(doc.find("A&lt;B&gt;&amp;&quot;C&quot;&apos;D&apos;"), std::string::npos);
}

TEST_F(Svg, LinesBreakWhereDataIsMissing) {
    Series s{"P", "span", {}, false, "", {}};
    for (int i = 0; i < 10; ++i) s.samples.push_back({kFrom + 360.0 * i, double(i), i == 4 ? 0x8000 : 0});
    s.samples[7].status = 0x0200;
    std::string doc = render_svg(s, kFrom, kTo, SvgOptions{});
    EXPECT_EQ(count(doc, "<polyline"), 2u);
    // Four records, then five after the gap.
    std::vector<double> pts = numbers_of(doc, "points");
    EXPECT_EQ(pts.size(), 2u * 9);
    size_t bad = doc.find("class=\"bad\"");
    ASSERT_NE(bad, std::string::npos);
    EXPECT_EQ(count(doc.substr(bad), "<circle"), 1u);
}

TEST_F(Svg, LimitsInsideTheAxisAreMarked) {
    Series s = sine(61);  // -40 .. 40
    s.unit = "mm";
    s.limits = {-150, 20, 35, NAN};
    std::string doc = render_svg(s, kFrom, kTo, SvgOptions{});
    EXPECT_EQ(xml_problem(doc), "");
    size_t at = doc.find("class=\"limits\"");
    ASSERT_NE(at, std::string::npos);
    std::string group = doc.substr(at, doc.find("</g>", at) - at);
    EXPECT_EQ(count(group, "<line"), 2u);
    EXPECT_NE(doc.find("UNIT1.BOILER.DRUM_LVL [mm] (raw)"), std::string::npos);
}

TEST_F(Svg, HeldValuesDrawSteps) {
    Series s{"D", "raw", {}, true, "", {}};
    s.samples = {{kFrom, 0, 0}, {kFrom + 900, 1, 0}, {kFrom + 1800, 0, 0}};
    std::string doc = render_svg(s, kFrom, kTo, SvgOptions{});
    std::vector<double> pts = numbers_of(doc, "points");
    // Three records, two corners and the last value held to the end.
    ASSERT_EQ(pts.size(), 2u * 6);
    EXPECT_DOUBLE_EQ(pts[2], pts[4]);   // the corner is at the second record's time
    EXPECT_DOUBLE_EQ(pts[3], pts[1]);   // at the first record's value
    EXPECT_DOUBLE_EQ(pts[10], 800 - 20);  // the right edge of the plot
}

}  // namespace
