// The values animations move between, and key paths that name a property of a layer or one part
// of it: "opacity", "bounds", "bounds.size", "bounds.size.height", "position", "position.y".
#pragma once

#include "Platform/Layer/Geometry.h"
#include "Platform/Layer/Rgba.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nova::layer {

using AnimationValue = std::variant<double, Point, Size, Rect, Rgba>;

// The part of a property's value that a key path names.
enum class ValuePart { whole, x, y, origin, size, origin_x, origin_y, width, height };

struct KeyPath {
  std::string property;  // "bounds"
  ValuePart part = ValuePart::whole;
};

// Splits a key path into its property and part; none for a part these values do not have.
std::optional<KeyPath> parse_key_path(std::string_view path);

// The part of a value (a Point's x, a Rect's size), or none when the value has no such part.
std::optional<AnimationValue> value_part(const AnimationValue& whole, ValuePart part);
// Replaces one part of a value; false (and nothing changed) when the types do not fit.
bool set_value_part(AnimationValue& whole, ValuePart part, const AnimationValue& value);

// The value at `progress` (0 to 1) between two values of one kind, each number moving in a
// straight line; values of different kinds give `to`.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double progress);

}  // namespace nova::layer
