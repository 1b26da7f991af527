/*
 * Splits a condition text into tokens with Tokens::next and reads them in fours: name, operator
 * (with "not" joined to the token after it), value, then the relation word that links the next
 * clause. The first clause gets relation 0, and each later clause carries the code of the word
 * before it. A malformed clause returns false with `out` already holding the clauses parsed before
 * it.
 */
#include "services/zc_condition_parser.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <strings.h>

#include "table/zc_service.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_operator_char(char c) { return c == '!' || c == '<' || c == '=' || c == '>'; }

class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    std::optional<std::string> next() {
        while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
        if (at_ == text_.size()) return std::nullopt;
        const size_t start = at_;
        if (is_operator_char(text_[at_])) {
            ++at_;
            // An operator token is at most two characters, so "<=" stays one token but "<<"
            // becomes two.
            if (at_ < text_.size() && text_[at_] == '=') ++at_;
            return std::string(text_.substr(start, at_ - start));
        }
        while (at_ < text_.size() && !is_blank(text_[at_]) && !is_operator_char(text_[at_])) {
            if (text_[at_] == '(') {
                // A parenthesised part ends the token even when more non-blank characters follow,
                // e.g. "f(a b)c" yields "f(a b)" and then "c".
                skip_parentheses();
                break;
            }
            ++at_;
        }
        return std::string(text_.substr(start, at_ - start));
    }

private:
    // From a '(' to just past its matching ')', or to the end of the text.
    void skip_parentheses() {
        // Unbalanced parentheses swallow the rest of the text into one token.
        int depth = 0;
        for (; at_ < text_.size(); ++at_) {
            if (text_[at_] == '(') ++depth;
            if (text_[at_] == ')' && --depth == 0) {
                ++at_;
                return;
            }
        }
    }

    std::string_view text_;
    size_t at_ = 0;
};

bool equals_ignoring_case(const std::string& a, const char* b) {
    // Lengths are compared first, so "no" or "nots" never match "not".
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

}  // namespace

bool zc_parse_condition(const char* text, std::vector<ZCCondition>& out) {
    out.clear();
    if (text == nullptr) return true;
    Tokens tokens(text);
    int relation = 0;
    while (auto name = tokens.next()) {
        auto op = tokens.next();
        if (!op) return false;
        if (equals_ignoring_case(*op, "not")) {
            auto negated = tokens.next();
            if (!negated) return false;
            *op = "not " + *negated;
        }
        auto value = tokens.next();
        if (!value) return false;
        const int code = zc::filter_operator_code(op->c_str());
        if (code < 0) return false;
        out.push_back({std::move(*name), code, std::move(*value), relation});
        auto joint = tokens.next();
        // No relation word after a clause ends the text successfully.
        if (!joint) return true;
        relation = zc::filter_relation_code(joint->c_str());
        if (relation < 0) return false;
    }
    return true;
}

void zc_add_conditions(service_t& request, const std::vector<ZCCondition>& clauses) {
    for (const ZCCondition& c : clauses)
        zc2_add_filter(&request, c.name.c_str(), c.op, c.value.c_str(), c.relation);
}
