// Moves time for the animations of every layer tree. Time comes from the dispatch clock
// (Clock::current(), a ManualClock in tests). A host steps the driver on each frame while its
// tree animates; animations end at the first step at or after their end. A tree that is not
// mapped gets its animations ended at the next step, and every animation is ended at the latest
// `grace` after its end even when no frame comes (a hidden window gets none), so no transaction
// completion waits longer than its duration + grace.
//
// Main thread only.
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <memory>
#include <vector>

namespace nova::layer {

class Host;
class Layer;

class AnimationDriver {
 public:
  static constexpr Duration grace = std::chrono::seconds(1);

  static AnimationDriver& shared();

  // The animations' time now.
  TimePoint now() const;
  // Ends what is over (and every animation of a tree no longer mapped); the completions of their
  // transactions follow on the main queue. True while animations still run.
  bool step();
  bool has_animations() const;
  // True while a layer of the host's tree animates.
  bool has_animations(const Host* host) const;

  // A layer has a new animation (the layer library calls it).
  void track(Layer& layer);

 private:
  AnimationDriver() = default;
  void schedule_fallback();

  std::vector<std::weak_ptr<Layer>> animating_;
  std::shared_ptr<Clock> fallback_clock_;
  std::shared_ptr<ScheduledWork> fallback_;
  TimePoint fallback_deadline_{};
};

}  // namespace nova::layer
