// Signal evaluation (see zc_sim_signal.h for the definitions).
#include "sim/zc_sim_signal.h"

#include <algorithm>
#include <cmath>

namespace zcsim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kWalkSpan = int64_t{1} << 32;

double param(const Signal& s, const char* key, double fallback) {
    auto it = s.params.find(key);
    return it == s.params.end() ? fallback : it->second;
}

// The fractional part in [0, 1), also for negative arguments.
double frac(double x) { return x - std::floor(x); }

// splitmix64: a fixed, well-mixed hash, so walks do not depend on the
// standard library's generators.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A number with mean 0 and variance 1 (uniform on [-sqrt 3, sqrt 3]) for
// the interval [lo, hi] of the walk.
double deviate(uint64_t seed, int64_t lo, int64_t hi) {
    uint64_t h = mix(seed ^ mix(static_cast<uint64_t>(lo) ^ mix(static_cast<uint64_t>(hi))));
    double u = static_cast<double>(h >> 11) / 9007199254740992.0;  // [0, 1)
    return (2 * u - 1) * std::sqrt(3.0);
}

// Reflects x into [lo, hi].
double reflect(double x, double lo, double hi) {
    const double width = hi - lo;
    double y = std::fmod(x - lo, 2 * width);
    if (y < 0) y += 2 * width;
    return lo + (y <= width ? y : 2 * width - y);
}

double random_walk(const Signal& s, double t) {
    const double given = param(s, "seed", 0);
    const uint64_t seed = std::fabs(given) < 9.0e18 ? static_cast<uint64_t>(static_cast<int64_t>(given)) : 0;
    const double k = std::clamp(std::floor(t), 0.0, static_cast<double>(kWalkSpan));
    double v = param(s, "start", 0) +
               param(s, "step", 0) * random_walk_position(seed, static_cast<int64_t>(k));
    const bool has_min = s.params.count("min") != 0;
    const bool has_max = s.params.count("max") != 0;
    const double lo = param(s, "min", 0);
    const double hi = param(s, "max", 0);
    if (has_min && has_max && hi > lo) return reflect(v, lo, hi);
    if (has_min) v = std::max(v, lo);
    if (has_max) v = std::min(v, hi);
    return v;
}

}  // namespace

double random_walk_position(uint64_t seed, int64_t k) {
    k = std::clamp<int64_t>(k, 0, kWalkSpan);
    int64_t lo = 0;
    int64_t hi = kWalkSpan;
    double w_lo = 0;
    double w_hi = std::sqrt(static_cast<double>(kWalkSpan)) * deviate(seed, lo, hi);
    while (hi - lo > 1 && k != lo && k != hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        // Given both ends, the middle of a walk is their mean plus a
        // deviation of standard deviation sqrt(length) / 2.
        const double w_mid = (w_lo + w_hi) / 2 +
                             std::sqrt(static_cast<double>(hi - lo)) / 2 * deviate(seed, lo, hi);
        if (k < mid) {
            hi = mid;
            w_hi = w_mid;
        } else {
            lo = mid;
            w_lo = w_mid;
        }
    }
    return k == lo ? w_lo : w_hi;
}

double evaluate_signal(const Signal& s, double t) {
    if (!std::isfinite(t)) return 0;
    const std::string& kind = s.kind;
    if (kind == "constant") return param(s, "value", 0);
    if (kind == "random_walk") return random_walk(s, t);
    const double period = param(s, "period", 1);
    if (!(period > 0)) return 0;
    if (kind == "sine")
        return param(s, "offset", 0) +
               param(s, "amplitude", 0) * std::sin(2 * kPi * (t + param(s, "phase", 0)) / period);
    if (kind == "ramp") {
        const double from = param(s, "from", 0);
        return from + (param(s, "to", 0) - from) * frac(t / period);
    }
    if (kind == "square") {
        const bool high = frac((t + param(s, "phase", 0)) / period) < param(s, "duty", 0.5);
        return high ? param(s, "high", 1) : param(s, "low", 0);
    }
    return 0;
}

}  // namespace zcsim
