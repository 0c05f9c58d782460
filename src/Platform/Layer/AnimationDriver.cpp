/*
 * Keeps weak references to the layers that have running animations and ends those animations as
 * time passes. Tracking a layer adds it to the list, arms a delayed wake-up on the main queue and
 * notifies the layer's host. A step rebuilds the list from the layers that still animate, and the
 * wake-up runs that same step.
 */
#include "Platform/Layer/AnimationDriver.h"

#include "Platform/Layer/Host.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/detail/LayerAccess.h"

#include <algorithm>

namespace nova::layer {

AnimationDriver& AnimationDriver::shared() {
  static AnimationDriver driver;
  return driver;
}

TimePoint AnimationDriver::now() const { return Clock::current()->now(); }

bool AnimationDriver::step() {
  TimePoint time = now();
  // Strong references keep these layers alive through the loop below; expired entries drop out
  // here.
  std::vector<std::shared_ptr<Layer>> layers;
  for (auto& weak : animating_) {
    if (auto layer = weak.lock()) layers.push_back(std::move(layer));
  }
  animating_.clear();
  for (auto& layer : layers) {
    if (detail::LayerAccess::end_animations(*layer, time, !layer->is_mapped())) animating_.push_back(layer);
  }
  schedule_fallback();
  return !animating_.empty();
}

bool AnimationDriver::has_animations() const {
  return std::any_of(animating_.begin(), animating_.end(), [](const auto& weak) { return !weak.expired(); });
}

bool AnimationDriver::has_animations(const Host* host) const {
  for (const auto& weak : animating_) {
    auto layer = weak.lock();
    if (layer && layer->host().get() == host) return true;
  }
  return false;
}

void AnimationDriver::track(Layer& layer) {
  auto weak = layer.weak_from_this();
  bool known = std::any_of(animating_.begin(), animating_.end(), [&](const auto& w) {
    // Two weak pointers share an owner when neither orders before the other, so no lock is needed
    // to compare them.
    return !w.owner_before(weak) && !weak.owner_before(w);
  });
  if (!known) animating_.push_back(std::move(weak));
  schedule_fallback();
  if (auto host = layer.host()) host->animations_started();
}

// One wake-up, `grace` after the earliest end, steps the driver when frames did not.
void AnimationDriver::schedule_fallback() {
  std::optional<TimePoint> earliest;
  for (const auto& weak : animating_) {
    auto layer = weak.lock();
    if (!layer) continue;
    auto end = detail::LayerAccess::earliest_animation_end(*layer);
    if (end && (!earliest || *end < *earliest)) earliest = end;
  }
  if (!earliest) return;
  auto clock = Clock::current();
  TimePoint deadline = *earliest + grace;
  // A pending wake-up that comes no later is kept: one due at 1.3 s also serves a deadline of 1.5
  // s, because the step it runs arms the next.
  if (fallback_ && fallback_clock_ == clock && fallback_deadline_ <= deadline) return;
  if (fallback_) fallback_->cancel();
  fallback_clock_ = clock;
  fallback_deadline_ = deadline;
  fallback_ = DispatchQueue::main()->after(
      std::max(Duration::zero(), deadline - clock->now()),
      [] {
        auto& driver = shared();
        // Cleared first, or schedule_fallback inside step would take the spent wake-up for a
        // pending one and arm nothing.
        driver.fallback_.reset();
        driver.step();
      },
      clock);
}

}  // namespace nova::layer
