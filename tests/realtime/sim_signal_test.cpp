// The simulator's signals: the periodic kinds against hand-computed values,
// and the random walk's consistency, step size and bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/zc_sim_signal.h"

namespace {

using zcsim::Signal;

// Builds a Signal by brace-initialising it from the kind and the parameter map, so each case can
// state its parameters inline.
Signal make(const char* kind, std::map<std::string, double> params) { return {kind, params}; }

// Each case is traced by hand: a sine with amplitude 2 and period 100 at t=25 is a quarter period
// in, giving 2·1+5=7, and phase 25 at t=0 lands on the same point. A ramp from 10 to 20 over 60 s
// is at 10 at t=120, which starts a period, and at 15 at t=150. At t=-15 the ramp is 45 s into its
// period, so negative times wrap forward. Duty 0.3 of period 100 makes 229 (29 s in) high and 231
// (31 s in) low.
TEST(RtSimSignal, PeriodicKindsAtKnownTimes) {
    struct Case {
        const char* name;
        Signal s;
        double t;
        double want;
    };
    const double pi = std::acos(-1.0);
    const Case cases[] = {
        {"sine at a quarter period", make("sine", {{"amplitude", 2}, {"period", 100}, {"offset", 5}}), 25, 7},
        {"sine phase shifts time", make("sine", {{"amplitude", 2}, {"period", 100}, {"phase", 25}}), 0, 2},
        {"sine at 1/12 period", make("sine", {{"amplitude", 1}, {"period", 120}}), 10, std::sin(pi / 6)},
        {"ramp starts at from", make("ramp", {{"from", 10}, {"to", 20}, {"period", 60}}), 120, 10},
        {"ramp halfway", make("ramp", {{"from", 10}, {"to", 20}, {"period", 60}}), 150, 15},
        {"ramp before 1970", make("ramp", {{"from", 0}, {"to", 60}, {"period", 60}}), -15, 45},
        {"square high part", make("square", {{"period", 100}, {"duty", 0.3}}), 229, 1},
        {"square low part", make("square", {{"period", 100}, {"duty", 0.3}}), 231, 0},
        {"square levels", make("square", {{"period", 10}, {"low", -1}, {"high", 4}}), 7, -1},
        {"constant", make("constant", {{"value", 412}}), 1e9, 412},
        {"unknown kind", make("noise", {}), 5, 0},
        {"not a time", make("constant", {{"value", 3}}), NAN, 0},
    };
    // The tolerance absorbs rounding in std::sin(pi / 6) and in the sine kinds' own evaluation;
    // the case name is streamed so a failure says which row broke.
    for (const Case& c : cases) EXPECT_NEAR(zcsim::evaluate_signal(c.s, c.t), c.want, 1e-9) << c.name;
}

// Seed 11 starts at 0 at second 0; the same seed and second must give the same position, and seed
// 12 must give a different one.
TEST(RtSimSignal, RandomWalkIsOneConsistentWalk) {
    EXPECT_EQ(zcsim::random_walk_position(11, 0), 0);
    // The same second gives the same position however it is reached.
    const double a = zcsim::random_walk_position(11, 1700000000);
    EXPECT_EQ(zcsim::random_walk_position(11, 1700000000), a);
    EXPECT_NE(zcsim::random_walk_position(12, 1700000000), a);
    // Steps of one second have mean 0 and variance 1.
    double sum = 0, squares = 0;
    // With 20000 unit-variance steps, the standard error of the mean is about 0.007, so the 0.05
    // bound leaves roughly seven standard errors of slack.
    const int n = 20000;
    double prev = zcsim::random_walk_position(11, 1700000000);
    for (int k = 1; k <= n; ++k) {
        double next = zcsim::random_walk_position(11, 1700000000 + k);
        sum += next - prev;
        squares += (next - prev) * (next - prev);
        prev = next;
    }
    EXPECT_NEAR(sum / n, 0, 0.05);
    // The sample variance of the steps must land within 0.15 of 1.
    EXPECT_NEAR(squares / n, 1, 0.15);
}

TEST(RtSimSignal, RandomWalkStaysInItsBounds) {
    // s has both bounds and a small step; low_only has only a minimum and a large step, so it
    // checks that one bound works without the other.
    const Signal s = make("random_walk", {{"start", 538}, {"step", 0.4}, {"seed", 11}, {"min", 520}, {"max", 555}});
    const Signal low_only = make("random_walk", {{"start", 0}, {"step", 5}, {"seed", 3}, {"min", 0}});
    bool moved = false;
    double first = zcsim::evaluate_signal(s, 1700000000);
    // Samples 37 s apart over 5000 iterations cover about 185000 s of the walk.
    for (int k = 0; k < 5000; ++k) {
        double v = zcsim::evaluate_signal(s, 1700000000 + 37.0 * k);
        ASSERT_GE(v, 520);
        ASSERT_LE(v, 555);
        // moved proves the bounds do not simply pin the walk at its start value.
        moved |= v != first;
        ASSERT_GE(zcsim::evaluate_signal(low_only, 1700000000 + 37.0 * k), 0);
    }
    EXPECT_TRUE(moved);
    // Whole seconds: a walk holds its value within a second.
    EXPECT_EQ(zcsim::evaluate_signal(s, 1700000000.2), zcsim::evaluate_signal(s, 1700000000.9));
}

}  // namespace
