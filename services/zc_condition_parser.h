// The condition texts of the alarm queries: clauses "NAME OP VALUE" joined
// by "and" / "or", parsed into the filters of a table request.
//
// Tokens: blanks (space, tab, line feed, carriage return) separate them; a
// token starting with one of ! < = > is that character plus a directly
// following '='; a token reaching one of those characters ends before it
// (AL=3 is AL, =, 3); a '(' extends a token to its matching ')'. Quotes are
// ordinary characters and stay in the value. "not" followed by a token is
// the operator "not " + that token.
#pragma once

#include <string>
#include <vector>

#include "zcapi4.h"

struct ZCCondition {
    std::string name;
    int op = 0;        // 0 "=" ... 10 "regexp"
    std::string value;
    int relation = 0;  // 0 AND, 1 OR: joins this clause to those before it
};

// The clauses of `text` (null or blank: none); false for a clause without
// operator or value, an unknown operator, or a relation word other than
// "and" / "or".
bool zc_parse_condition(const char* text, std::vector<ZCCondition>& out);

// Adds the clauses to the request as filters, in order.
void zc_add_conditions(service_t& request, const std::vector<ZCCondition>& clauses);
