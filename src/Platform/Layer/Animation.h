// Explicit animations: a basic animation moves one key path of a layer from one value to
// another; a group runs several together under one duration and timing. Added to a layer under a
// key (Layer::add_animation), an animation replaces the one that key held. Animations change only
// what is drawn: the layer's own (model) values stay as they were set, so set them to the end
// values first.
//
//   nova::layer::AnimationGroup group;
//   group.duration = 0.3;
//   nova::layer::BasicAnimation move;
//   move.key_path = "position.y";
//   move.to = 120.0;
//   group.animations.push_back(move);
//   layer->add_animation(group, "expand_group");
#pragma once

#include "Platform/Layer/AnimationValue.h"
#include "Platform/Layer/TimingFunction.h"

#include <optional>
#include <string>
#include <vector>

namespace nova::layer {

struct BasicAnimation {
  std::string key_path;
  // Without a start value the animation starts where the drawn value is when it is added;
  // without an end value it ends at the layer's model value.
  std::optional<AnimationValue> from;
  std::optional<AnimationValue> to;
  // Seconds; without one: the enclosing transaction's duration (inside a group: the group's).
  std::optional<double> duration;
  // Without one: linear.
  std::optional<TimingFunction> timing;
};

struct AnimationGroup {
  std::vector<BasicAnimation> animations;
  std::optional<double> duration;
  std::optional<TimingFunction> timing;
};

}  // namespace nova::layer
