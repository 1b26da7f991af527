// Numbers and fields as zccli prints them.
#pragma once

#include <string>

namespace zccli {

// The shortest text that reads back as the same value. A value that a
// float holds exactly (every value of an AX point) is written as that
// float's shortest text, so 12.345f prints as 12.345 rather than as the
// double it widens to (12.345000267028809). Plain digits from 1e-4 up to
// 1e15 (so times in seconds read as 1700000000), an exponent outside.
std::string format_value(double v);

// For tables read by people: a value a float holds exactly as
// format_value does, any other with at most 9 significant digits and no
// trailing zeros (16.699999999092462 reads 16.7). CSV keeps format_value.
std::string format_short(double v);

// "0x0280".
std::string format_status(int status);

// A CSV field (RFC 4180): quoted when it holds a comma, a quote or a line
// break, with quotes doubled.
std::string csv_field(const std::string& text);

}  // namespace zccli
