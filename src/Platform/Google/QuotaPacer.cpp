#include "Platform/Google/QuotaPacer.h"

#include <algorithm>

namespace nova::google {

QuotaPacer::QuotaPacer(QuotaPacing pacing) : pacing_(std::move(pacing)) {}

Duration QuotaPacer::reserve(int units, TimePoint now) {
  std::lock_guard lock(mutex_);
  TimePoint at = std::max(now, hold_);
  const double rate = pacing_.units_per_second;
  if (rate <= 0 || units <= 0) return at - now;
  const double burst = std::max(pacing_.burst_units, 0.0);
  if (!started_) {
    started_ = true;
    stamp_ = at;
    balance_ = burst;
  }
  if (at <= stamp_) {
    at = stamp_;  // behind the calls booked before
  } else {
    balance_ = std::min(burst, balance_ + rate * std::chrono::duration<double>(at - stamp_).count());
    stamp_ = at;
  }
  const double needed = std::min(static_cast<double>(units), burst);
  if (balance_ < needed) {
    at += std::chrono::duration_cast<Duration>(std::chrono::duration<double>((needed - balance_) / rate));
    balance_ = needed;
    stamp_ = at;
  }
  balance_ -= units;
  return at - now;
}

void QuotaPacer::hold_until(TimePoint until) {
  std::lock_guard lock(mutex_);
  hold_ = std::max(hold_, until);
}

}  // namespace nova::google
