// The value of a plant point's signal at a time: the simulator's current
// values and its generated history both come from here, so a test can
// compute every number the simulator answers from the signal definition.
//
// Times are seconds since 1970-01-01 00:00:00 UTC. Parameters (all numbers;
// "phase" is a time shift in seconds, added to t):
//   sine         offset + amplitude * sin(2 pi (t + phase) / period)
//                (offset and phase default to 0)
//   ramp         from + (to - from) * frac(t / period): a sawtooth that
//                starts at `from` at every multiple of the period
//   square       high while frac((t + phase) / period) < duty, else low
//                (low 0, high 1, duty 0.5, phase 0 by default)
//   constant     value
//   random_walk  start + step * W(floor(t)), where W is a walk of one step
//                per second (each step's standard deviation 1) that is 0 at
//                t = 0. W is built by Brownian-bridge refinement from the
//                seed, so W at any second is computed in 32 steps and agrees
//                with W at every other second. With both min and max the
//                value is reflected into [min, max]; with one of them it is
//                clamped to it.
// Unknown kinds, and times that are not finite, give 0.
#pragma once

#include <cstdint>

#include "sim/zc_sim_plant.h"

namespace zcsim {

double evaluate_signal(const Signal& signal, double t);

// W(k) of the random walk for `seed` (k is clamped to [0, 2^32]).
double random_walk_position(uint64_t seed, int64_t k);

}  // namespace zcsim
