/*
 * Parses one --where text into a Where. The text is trimmed, and a leading "or" or "and" word is
 * removed: "or" sets the relation to 1, while "and" leaves the default 0. The column then runs up
 * to the first blank or one of = ! < >. The rest is matched against the operator table in order,
 * and the trimmed remainder becomes the value. Each failure returns false with a message that
 * quotes the whole text.
 */
#include "zccli_where.h"

#include <cctype>
#include <cstring>

namespace zccli {
namespace {

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Only s is lowered, so word must be given in lower case. For example, "IN(1)" matches "in", but
// "index" does not.
bool starts_with_word(const std::string& s, const char* word) {
    const size_t n = std::strlen(word);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
    // A word operator ends at a blank (or at the value's quote or parenthesis).
    return s.size() == n || !std::isalnum(static_cast<unsigned char>(s[n]));
}

// code becomes Where::op; word selects whole-word, case-insensitive matching instead of an exact
// prefix.
struct Operator {
    const char* text;
    int code;
    bool word;
};

// Longer texts first, so that ">=" is not read as ">".
const Operator kOperators[] = {
    {"not like", 9, true}, {"not in", 7, true}, {"regexp", 10, true}, {"like", 8, true}, {"in", 6, true},
    {"!=", 1, false},      {">=", 4, false},    {"<=", 5, false},     {"<>", 1, false},  {"=", 0, false},
    {">", 2, false},       {"<", 3, false},
};

}  // namespace

bool parse_where(const std::string& text, Where& out, std::string& error) {
    out = Where{};
    std::string rest = trimmed(text);
    // A column such as "orders" is not taken as "or", because the letter after "or" is
    // alphanumeric.
    if (starts_with_word(rest, "or")) {
        out.relation = 1;
        rest = trimmed(rest.substr(2));
    } else if (starts_with_word(rest, "and")) {
        rest = trimmed(rest.substr(3));
    }
    size_t n = 0;
    while (n < rest.size() && !std::isspace(static_cast<unsigned char>(rest[n])) && !std::strchr("=!<>", rest[n])) ++n;
    // With "a>=3" the column is "a". With "a in (1)" the blank ends it.
    out.column = rest.substr(0, n);
    rest = trimmed(rest.substr(n));
    const Operator* found = nullptr;
    for (const Operator& o : kOperators) {
        if (o.word ? starts_with_word(rest, o.text) : rest.compare(0, std::strlen(o.text), o.text) == 0) {
            found = &o;
            break;
        }
    }
    // An empty column comes from text that opens with an operator character, such as "= 3".
    if (out.column.empty() || !found) {
        error = "--where \"" + text + "\": expected COLUMN OPERATOR VALUE";
        return false;
    }
    out.op = found->code;
    // Quotes and parentheses stay in the value. For example, "x in (1,2)" gives "(1,2)".
    out.value = trimmed(rest.substr(std::strlen(found->text)));
    if (out.value.empty()) {
        error = "--where \"" + text + "\": no value";
        return false;
    }
    return true;
}

}  // namespace zccli
