// The SVG file of `zccli trend --svg`: the series as a line (steps for
// points whose value holds), broken where records carry no data, with bad
// quality records marked, alarm limits as dashed lines, value and time
// grids, and a title with the unit.
#pragma once

#include <string>

#include "zccli_series.h"

namespace zccli {

struct SvgOptions {
    int width = 800;   // pixels
    int height = 320;
};

constexpr int kSvgMinWidth = 200;
constexpr int kSvgMinHeight = 120;

// A complete standalone SVG document (sizes below the minimums are raised
// to them). Texts are escaped for XML.
std::string render_svg(const Series& series, double from, double to, SvgOptions options);

// Text with &, <, >, " and ' escaped for XML.
std::string xml_escape(const std::string& text);

}  // namespace zccli
