/*
 * Keeps the running animations of a layer in a vector and computes from them the value to draw at
 * a given time. Vector order is the order of addition and also the order of drawing: apply() lets
 * a later animation overwrite an earlier one on the same part. Removal hands the animations back
 * to the caller, because each still carries the completion groups that count it. Nothing here
 * drops an ended animation by itself; it stays listed until one of the removing methods is called.
 */
#include "Platform/Layer/detail/AnimationList.h"

#include <algorithm>

namespace nova::layer::detail {

namespace {

double seconds_between(TimePoint from, TimePoint to) { return std::chrono::duration<double>(to - from).count(); }

}  // namespace

// The duration is a fraction of seconds in floating point, so it is rounded to the nearest clock
// tick before it can be added to a TimePoint.
TimePoint RunningAnimation::end() const {
  return begin + std::chrono::round<Duration>(std::chrono::duration<double>(duration));
}

// Replacing does not keep the old position: the new animation goes to the back and is therefore
// drawn over the others.
std::optional<RunningAnimation> AnimationList::add(RunningAnimation animation) {
  auto replaced = remove(animation.key);
  running_.push_back(std::move(animation));
  return replaced;
}

std::optional<RunningAnimation> AnimationList::remove(std::string_view key) {
  auto it = std::find_if(running_.begin(), running_.end(), [&](const auto& a) { return a.key == key; });
  if (it == running_.end()) return std::nullopt;
  RunningAnimation removed = std::move(*it);
  running_.erase(it);
  return removed;
}

std::vector<RunningAnimation> AnimationList::take_all() {
  // The clear() after the move guarantees an empty list, since a moved-from vector is only
  // promised to be valid.
  std::vector<RunningAnimation> all = std::move(running_);
  running_.clear();
  return all;
}

std::vector<RunningAnimation> AnimationList::take_ended(TimePoint now) {
  std::vector<RunningAnimation> ended;
  // The stable partition keeps the order of addition on both sides, which apply() depends on for
  // the animations that stay. One ending exactly at `now` counts as ended.
  auto keep = std::stable_partition(running_.begin(), running_.end(), [&](const auto& a) { return a.end() > now; });
  std::move(keep, running_.end(), std::back_inserter(ended));
  running_.erase(keep, running_.end());
  return ended;
}

std::vector<std::string> AnimationList::keys() const {
  std::vector<std::string> keys;
  for (const auto& a : running_) keys.push_back(a.key);
  return keys;
}

bool AnimationList::has(std::string_view key) const {
  return std::any_of(running_.begin(), running_.end(), [&](const auto& a) { return a.key == key; });
}

std::optional<TimePoint> AnimationList::earliest_end() const {
  std::optional<TimePoint> earliest;
  for (const auto& a : running_) {
    if (!earliest || a.end() < *earliest) earliest = a.end();
  }
  return earliest;
}

// Only the property name is compared, not the part, and an animation past its end still counts
// until it is taken out.
bool AnimationList::moves(std::string_view property) const {
  for (const auto& a : running_) {
    for (const auto& track : a.tracks) {
      if (track.key.property == property) return true;
    }
  }
  return false;
}

AnimationValue AnimationList::apply(std::string_view property, const AnimationValue& model, TimePoint now) const {
  AnimationValue value = model;
  for (const auto& a : running_) {
    // Before its begin time an animation is held at elapsed 0, so it shows its start.
    double elapsed = std::max(0.0, seconds_between(a.begin, now));
    if (elapsed >= a.duration) continue;  // over: the model value shows
    // The whole animation's timing bends the clock first, then each track applies its own. With
    // all timings linear, a duration of 2 and 0.5 seconds elapsed, time is 0.5; a track of
    // duration 1 is then at progress 0.5. A track shorter than the animation stays at progress 1
    // until the animation is over.
    double time = timing_progress(a.timing, elapsed / a.duration) * a.duration;
    for (const auto& track : a.tracks) {
      if (track.key.property != property) continue;
      // Without a target the track heads for the current model value, so a model changed midway
      // moves the destination. The part is read from `model`, not from `value`, which earlier
      // animations may have altered.
      auto to = track.to ? track.to : value_part(model, track.key.part);
      if (!to) continue;
      double progress = timing_progress(track.timing, std::min(1.0, time / track.duration));
      set_value_part(value, track.key.part, interpolate(track.from, *to, progress));
    }
  }
  return value;
}

}  // namespace nova::layer::detail
