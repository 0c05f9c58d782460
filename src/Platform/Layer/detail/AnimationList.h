// The animations running on one layer, in the order they were added, and the drawn values they
// give (internal to the layer library).
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Layer/AnimationValue.h"
#include "Platform/Layer/TimingFunction.h"
#include "Platform/Layer/detail/TransactionHooks.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::layer::detail {

// One key path moving inside a running animation.
struct AnimationTrack {
  KeyPath key;
  AnimationValue from;
  std::optional<AnimationValue> to;  // none: the model value
  double duration = 0;               // seconds from the animation's start
  TimingFunction timing = TimingFunction::linear;
};

struct RunningAnimation {
  std::string key;
  TimePoint begin;
  double duration = 0;  // seconds
  TimingFunction timing = TimingFunction::linear;  // of the whole (a group's); linear otherwise
  std::vector<AnimationTrack> tracks;
  CompletionGroups groups;

  TimePoint end() const;
};

class AnimationList {
 public:
  bool empty() const { return running_.empty(); }
  // Adds an animation; answers the one it replaced under the same key.
  std::optional<RunningAnimation> add(RunningAnimation animation);
  std::optional<RunningAnimation> remove(std::string_view key);
  std::vector<RunningAnimation> take_all();
  // Takes out the animations whose time is over at `now`.
  std::vector<RunningAnimation> take_ended(TimePoint now);
  std::vector<std::string> keys() const;
  bool has(std::string_view key) const;
  std::optional<TimePoint> earliest_end() const;
  // The drawn value of a property at `now`: its model value with each animation's value laid
  // over it, in the order they were added.
  AnimationValue apply(std::string_view property, const AnimationValue& model, TimePoint now) const;
  // True when an animation moves the property (or a part of it).
  bool moves(std::string_view property) const;

 private:
  std::vector<RunningAnimation> running_;
};

}  // namespace nova::layer::detail
