/*
 * RowFilter::prepare turns a request's filters into terms once per select, and RowFilter::matches
 * applies them to each row. Each term holds the resolved column index, the operator, the relation
 * and operands parsed in advance: unquoted texts, the numbers read from them, and a compiled regex
 * for "regexp". prepare must run before matches. A term compares numbers only when its column has
 * a numeric type and its operator is a comparison or an "in" list; every other case compares the
 * value's text. find_column, unquote and like_match are also exported for other callers.
 */
#include "sim/zc_sim_table_filter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zcsim {
namespace {

// Operators 0 to 5 are the plain comparisons that test handles through compare; prepare treats op
// < kOpLike (below 8) as the operators that may compare numbers.
constexpr int kOpIn = 6, kOpNotIn = 7, kOpLike = 8, kOpNotLike = 9, kOpRegexp = 10;
// A longer "regexp" pattern is rejected before it is compiled.
constexpr size_t kMaxPattern = 256;

// This relies on the value type codes from kValBool to kValDatetime being contiguous and all
// numeric.
bool numeric_type(uint8_t type) { return type >= kValBool && type <= kValDatetime; }

char fold(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// strtod must consume the whole text, so "12abc" and "" both fail, while "1e3" reads as 1000.
bool parse_number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0';
}

// "(a, 'b', c)" or "a,b,c" into its unquoted items; commas inside quotes
// stay in their item.
std::vector<std::string> list_items(std::string_view v) {
    // The whole value is unquoted first, then one pair of outer parentheses is dropped, so "(1,
    // 'a,b')" gives the items "1" and "a,b".
    std::string s = unquote(v);
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
    std::vector<std::string> items;
    std::string cur;
    char quote = 0;
    for (char c : s) {
        if (quote) {
            // The quote characters stay in cur, so the item's own unquote removes them along with
            // its surrounding blanks.
            if (c == quote) quote = 0;
            cur += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            cur += c;
        } else if (c == ',') {
            items.push_back(unquote(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last item is always pushed, so "" gives one empty item and "a," gives "a" and "".
    items.push_back(unquote(cur));
    return items;
}

// In numeric mode a value that is neither int64_t nor double compares as 0. Text mode compares
// value_text byte by byte and is case-sensitive, unlike like.
int compare(const TableValue& v, double number, const std::string& text, bool numeric) {
    if (numeric) {
        double x = 0;
        if (auto* i = std::get_if<int64_t>(&v)) x = static_cast<double>(*i);
        else if (auto* d = std::get_if<double>(&v)) x = *d;
        return x < number ? -1 : x > number ? 1 : 0;
    }
    const int c = value_text(v).compare(text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

// Names compare with ASCII case folded and equal lengths, and the first matching column wins.
int find_column(const std::vector<TableColumn>& columns, std::string_view name) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string& n = columns[i].name;
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return fold(a) == fold(b); }))
            return static_cast<int>(i);
    }
    return -1;
}

std::string unquote(std::string_view v) {
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    // Only one pair of identical quotes is removed, so 'a" keeps both of its quote characters.
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Iterative wildcard match: on a mismatch, go back to the last % and let it
// take one more character.
bool like_match(std::string_view text, std::string_view pattern) {
    // star is the pattern index of the last % seen, and mark is the text index that % has reached.
    // For text "ABXC" and pattern "a%c": A matches a, % sets star=1 and mark=1, then c fails on B
    // and then on X, with mark moving on to 2 and then 3, and finally C matches c.
    size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        // _ matches any one character; % is never taken literally.
        if (p < pattern.size() && (pattern[p] == '_' || (pattern[p] != '%' && fold(pattern[p]) == fold(text[t])))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '%') ++p;
    return p == pattern.size();
}

bool RowFilter::prepare(const std::vector<TableFilter>& filters, const std::vector<TableColumn>& columns,
                        TableResponse& failure) {
    // Terms from an earlier prepare are discarded, so one RowFilter can be prepared again for
    // another select.
    terms_.clear();
    for (const TableFilter& f : filters) {
        const int col = find_column(columns, f.name);
        if (col < 0) {
            failure = TableResponse::failure(kTableErrNotFound, "no such column: \"" + f.name + "\"");
            return false;
        }
        // Operator codes run from 0 to 10 and relations from 0 (AND) to 1 (OR).
        if (f.op < 0 || f.op > kOpRegexp || f.relation < 0 || f.relation > 1) {
            failure = TableResponse::failure(kTableErrRequest, "filter on \"" + f.name + "\": unknown operator " +
                                                                   std::to_string(f.op) + " or relation " +
                                                                   std::to_string(f.relation));
            return false;
        }
        Term t;
        t.column = static_cast<size_t>(col);
        t.op = f.op;
        t.relation = f.relation;
        // like, not like and regexp always match text, even on a numeric column.
        t.numeric = numeric_type(columns[t.column].type) && f.op < kOpLike;
        // "in" and "not in" split their value into a list; every other operator keeps one unquoted
        // text.
        t.texts = f.op == kOpIn || f.op == kOpNotIn ? list_items(f.value) : std::vector<std::string>{unquote(f.value)};
        for (const std::string& s : t.texts) {
            double x = 0;
            if (t.numeric && !parse_number(s, x)) {
                failure = TableResponse::failure(kTableErrRequest,
                                                 "filter on \"" + f.name + "\": \"" + s + "\" is not a number");
                return false;
            }
            // numbers stays parallel to texts, with 0 for text terms, so test can index both with
            // the same i.
            t.numbers.push_back(x);
        }
        if (f.op == kOpRegexp) {
            try {
                // Raising regex_error for an overlong pattern sends it to the same failure as a
                // pattern that does not compile.
                if (t.texts[0].size() > kMaxPattern) throw std::regex_error(std::regex_constants::error_complexity);
                t.pattern = std::regex(t.texts[0], std::regex::ECMAScript);
            } catch (const std::regex_error&) {
                failure = TableResponse::failure(kTableErrRequest, "filter on \"" + f.name + "\": bad pattern");
                return false;
            }
        }
        terms_.push_back(std::move(t));
    }
    return true;
}

bool RowFilter::test(const Term& t, const TableValue& v) const {
    // Because this returns before any negation, an absent value also fails "!=", "not in" and "not
    // like".
    if (std::holds_alternative<std::monostate>(v)) return false;  // an absent value meets no condition
    // The single-operand comparison runs only for operators 0 to 5; the "in" operators use in_list
    // instead.
    const int c = t.op <= 5 ? compare(v, t.numbers[0], t.texts[0], t.numeric) : 0;
    auto in_list = [&] {
        for (size_t i = 0; i < t.texts.size(); ++i)
            if (compare(v, t.numbers[i], t.texts[i], t.numeric) == 0) return true;
        return false;
    };
    switch (t.op) {
        case 0: return c == 0;
        case 1: return c != 0;
        case 2: return c > 0;
        case 3: return c < 0;
        case 4: return c >= 0;
        case 5: return c <= 0;
        case kOpIn: return in_list();
        case kOpNotIn: return !in_list();
        case kOpLike: return like_match(value_text(v), t.texts[0]);
        case kOpNotLike: return !like_match(value_text(v), t.texts[0]);
        // prepare admits only op 10 here. regex_search finds the pattern anywhere in the text, so
        // a match on the whole value needs ^ and $.
        default: {
            const std::string s = value_text(v);
            return std::regex_search(s, t.pattern);
        }
    }
}

bool RowFilter::matches(const std::vector<TableValue>& row) const {
    // With no terms, every row matches.
    bool result = true;
    for (size_t i = 0; i < terms_.size(); ++i) {
        const Term& t = terms_[i];
        const bool hit = t.column < row.size() && test(t, row[t.column]);
        // The first term's relation is ignored. Terms A, B, C with relations 1 and 0 on B and C
        // give (A || B) && C. A row too short for a term's column counts as a miss.
        result = i == 0 ? hit : t.relation == 1 ? (result || hit) : (result && hit);
    }
    return result;
}

}  // namespace zcsim
