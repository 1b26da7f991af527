// Conditions of a select: the filters of a request (or the where clause of
// a statement) checked once against the table's columns, then applied to
// each row.
//
// Operators: 0 "=", 1 "!=", 2 ">", 3 "<", 4 ">=", 5 "<=", 6 "in",
// 7 "not in", 8 "like", 9 "not like", 10 "regexp". Values may be quoted
// ('A%' or "A%"); the quotes are not part of the value. A numeric column
// compares numbers, any other column compares texts; "in" takes a list
// "(a,b,c)" (parentheses optional); "like" takes % for any run and _ for
// one character, without regard to ASCII letter case; "regexp" is an
// ECMAScript pattern searched in the value's text. Relations fold left to
// right: each filter's relation (0 AND, 1 OR) joins it to the result of the
// filters before it, without precedence.
#pragma once

#include <cstddef>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/zc_sim_table.h"

namespace zcsim {

// The column of that name (ASCII case ignored), or -1.
int find_column(const std::vector<TableColumn>& columns, std::string_view name);
// `text` matched against a like pattern (%, _; ASCII case ignored).
bool like_match(std::string_view text, std::string_view pattern);
// The value without surrounding blanks and one pair of quotes.
std::string unquote(std::string_view value);

class RowFilter {
public:
    // False with `failure` set when a filter names an unknown column or
    // operator, or its value or pattern does not fit.
    bool prepare(const std::vector<TableFilter>& filters, const std::vector<TableColumn>& columns,
                 TableResponse& failure);
    bool matches(const std::vector<TableValue>& row) const;

private:
    struct Term {
        size_t column = 0;
        int op = 0;
        int relation = 0;
        bool numeric = false;
        std::vector<double> numbers;     // one, or the "in" list
        std::vector<std::string> texts;  // one, or the "in" list
        std::regex pattern;
    };
    bool test(const Term& t, const TableValue& v) const;

    std::vector<Term> terms_;
};

}  // namespace zcsim
