#include "Platform/Layer/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace nova::layer {

namespace {

struct Curve {
  double x1, y1, x2, y2;
};

Curve curve_of(TimingFunction function) {
  switch (function) {
    case TimingFunction::linear: return {0, 0, 1, 1};
    case TimingFunction::ease_in: return {0.42, 0, 1, 1};
    case TimingFunction::ease_out: return {0, 0, 0.58, 1};
    case TimingFunction::ease_in_ease_out: return {0.42, 0, 0.58, 1};
    case TimingFunction::standard: return {0.25, 0.1, 0.25, 1};
  }
  return {0, 0, 1, 1};
}

// One coordinate of the curve with end points 0 and 1 and control values a and b, at parameter t.
double bezier(double a, double b, double t) {
  double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezier_slope(double a, double b, double t) {
  double u = 1 - t;
  return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

// The parameter at which the curve's x is `x` (x grows with t on these curves).
double parameter_for_x(const Curve& c, double x) {
  double t = x;
  for (int i = 0; i < 8; ++i) {
    double error = bezier(c.x1, c.x2, t) - x;
    if (std::fabs(error) < 1e-7) return t;
    double slope = bezier_slope(c.x1, c.x2, t);
    if (std::fabs(slope) < 1e-6) break;
    t -= error / slope;
  }
  // Newton's steps did not settle: bisect.
  double low = 0, high = 1;
  t = x;
  for (int i = 0; i < 60; ++i) {
    double value = bezier(c.x1, c.x2, t);
    if (std::fabs(value - x) < 1e-7) break;
    if (value < x) {
      low = t;
    } else {
      high = t;
    }
    t = (low + high) / 2;
  }
  return t;
}

}  // namespace

double timing_progress(TimingFunction function, double time) {
  time = std::clamp(time, 0.0, 1.0);
  if (function == TimingFunction::linear || time == 0 || time == 1) return time;
  Curve c = curve_of(function);
  return bezier(c.y1, c.y2, parameter_for_x(c, time));
}

}  // namespace nova::layer
