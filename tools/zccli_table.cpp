#include "zccli_table.h"

#include <algorithm>
#include <cstdio>

#include "zccli_chart.h"
#include "zccli_format.h"

namespace zccli {

namespace {

void print_row(const Row& row, const std::vector<size_t>& widths) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
        line += row[c];
        if (c + 1 == row.size()) break;
        line.append(widths[c] - display_width(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
}

}  // namespace

void print_table(const Row& header, const std::vector<Row>& rows) {
    std::vector<size_t> widths(header.size(), 0);
    auto measure = [&](const Row& r) {
        for (size_t c = 0; c < r.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], display_width(r[c]));
    };
    measure(header);
    for (const Row& r : rows) measure(r);
    print_row(header, widths);
    for (const Row& r : rows) print_row(r, widths);
}

void print_csv(const Row& header, const std::vector<Row>& rows) {
    auto line = [](const Row& r) {
        std::string out;
        for (size_t c = 0; c < r.size(); ++c) out += (c ? "," : "") + csv_field(r[c]);
        std::printf("%s\n", out.c_str());
    };
    line(header);
    for (const Row& r : rows) line(r);
}

}  // namespace zccli
