// What the simulator's history should answer, computed here from a point's
// signal definition and the meanings the simulator documents for each
// mode, without any of its code: generated records on the period grid,
// span interpolation, plot picks and the interval statistics.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace expect {

struct SignalDef {
    std::string kind;                     // sine, ramp, square, constant
    std::map<std::string, double> params;
};

struct Rec {
    double time = 0;
    int status = 0;
    double value = 0;
};

struct Stat {
    double time = 0;
    int status = 0;
    double v1 = 0, v2 = 0, v3 = 0, t1 = 0, t2 = 0, v4 = 0, v5 = 0, v6 = 0;
};

constexpr int kNoData = 0x8000;

double signal_at(const SignalDef& s, double t);
// The value as a point of `type` (0 AX .. 4 R8) stores it.
double as_type(int type, double v);
// Records at every multiple of `period` within [begin, end].
std::vector<Rec> generated(const SignalDef& s, int type, double period, double begin, double end);

// The modes over `all`: every record of the point around the range (at
// least one period before begin and after end).
std::vector<Rec> raw(const std::vector<Rec>& all, double begin, double end);
std::vector<Rec> span(const std::vector<Rec>& all, int type, double begin, double end,
                      double interval);
std::vector<Rec> plot(const std::vector<Rec>& all, double begin, double end, double interval);
// Modes 8 to 14.
std::vector<Rec> reduce(const std::vector<Rec>& all, int mode, double begin, double end,
                        double interval);
std::vector<Stat> stat(const std::vector<Rec>& all, double begin, double end, double interval);

}  // namespace expect
