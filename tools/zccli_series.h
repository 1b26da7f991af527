// A point's history as zccli draws and prints it.
#pragma once

#include <string>
#include <vector>

namespace zccli {

// Status bit of a record that carries no value (data timeout, or an
// interval without records).
constexpr int kStatusNoData = 0x8000;
// Status bit of a value of bad quality.
constexpr int kStatusBad = 0x0200;

struct Sample {
    double time = 0;
    double value = 0;
    int status = 0;  // the 16-bit status word, as an unsigned number

    bool has_value() const { return (status & kStatusNoData) == 0; }
};

struct Series {
    std::string name;
    std::string mode;          // "raw", "span", ...
    std::vector<Sample> samples;  // in time order
    // The value holds until the next record (digital and integer points),
    // rather than moving in a straight line towards it.
    bool step = false;
    std::string unit;              // "" when unknown
    std::vector<double> limits;    // alarm limits to mark, if any
};

}  // namespace zccli
