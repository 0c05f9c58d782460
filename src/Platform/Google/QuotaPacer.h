// Keeps one account's calls to a service under the service's per-user rate limit: a token
// bucket in quota units that refills at a steady rate up to a burst, from which every call
// takes its cost before it goes out. A call the bucket cannot pay for yet is told how long to
// wait; calls are booked in the order they ask, so a waiting call is never overtaken.
// A rate-limit refusal from the server holds every call of the account until the wait the
// server asked for has passed. Times are those of the service's clock.
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Google/GoogleTypes.h"

#include <functional>
#include <mutex>

namespace nova::google {

struct QuotaPacing {
  double units_per_second = 0;  // 0: calls are not paced (a refusal still holds them)
  double burst_units = 0;       // what the full bucket holds
  // The cost of one query in quota units; absent: calls cost nothing.
  std::function<int(const Query&)> units_of;
};

class QuotaPacer {
 public:
  explicit QuotaPacer(QuotaPacing pacing = {});

  int units_of(const Query& query) const { return pacing_.units_of ? pacing_.units_of(query) : 0; }

  // Books `units` for a call that would go out at `now`; returns how long it waits first. A
  // call dearer than the burst waits for a full bucket and leaves it owing the difference.
  Duration reserve(int units, TimePoint now);
  // Nothing booked afterwards goes out before `until`.
  void hold_until(TimePoint until);

 private:
  QuotaPacing pacing_;
  std::mutex mutex_;
  bool started_ = false;
  double balance_ = 0;  // units in the bucket at `stamp_`
  TimePoint stamp_{};   // when the latest booked call goes out
  TimePoint hold_{};
};

}  // namespace nova::google
