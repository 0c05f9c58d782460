// How an animation's progress follows time: the curves of the platform's named timing functions
// (cubic Bézier curves from (0, 0) to (1, 1)).
#pragma once

namespace nova::layer {

enum class TimingFunction {
  linear,
  ease_in,           // control points (0.42, 0), (1, 1)
  ease_out,          // (0, 0), (0.58, 1)
  ease_in_ease_out,  // (0.42, 0), (0.58, 1)
  standard,          // (0.25, 0.1), (0.25, 1): implicit animations when a transaction names none
};

// The progress (0 to 1) at `time`, the share of the duration gone (clamped to 0 to 1).
double timing_progress(TimingFunction function, double time);

}  // namespace nova::layer
