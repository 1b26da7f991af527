// Rows of text as aligned columns or as CSV.
#pragma once

#include <string>
#include <vector>

namespace zccli {

using Row = std::vector<std::string>;

// Columns padded to their widest cell (the last one unpadded), the header
// first, on stdout.
void print_table(const Row& header, const std::vector<Row>& rows);

// RFC 4180 lines, the header first, on stdout.
void print_csv(const Row& header, const std::vector<Row>& rows);

}  // namespace zccli
