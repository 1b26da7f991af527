// The conditions of `zccli select --where "COL OP VALUE"`: a column name,
// an operator (= != > < >= <= in, not in, like, not like, regexp; words in
// any letter case) and the rest of the text as the value, quotes kept for
// the server. A leading "or " joins the condition to those before it with
// OR instead of AND.
#pragma once

#include <string>

namespace zccli {

struct Where {
    std::string column;
    int op = 0;        // 0 "=" ... 10 "regexp", the table protocol's codes
    std::string value;
    int relation = 0;  // 0 AND, 1 OR
};

// False with a reason when the text is not COL OP VALUE.
bool parse_where(const std::string& text, Where& out, std::string& error);

}  // namespace zccli
