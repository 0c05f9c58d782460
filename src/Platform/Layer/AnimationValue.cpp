/*
 * Blends animation values, and reads or writes single parts of them. A key path is first split
 * into a property name and a part; the part then selects a point, a size or one number inside a
 * value. Failures are reported through empty results or false, and a value is written only after
 * the types have been found to fit.
 */
#include "Platform/Layer/AnimationValue.h"

namespace nova::layer {

namespace {

double mix(double a, double b, double t) { return a + (b - a) * t; }

Point mix(Point a, Point b, double t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
Size mix(Size a, Size b, double t) { return {mix(a.width, b.width, t), mix(a.height, b.height, t)}; }
Rect mix(const Rect& a, const Rect& b, double t) { return {mix(a.origin, b.origin, t), mix(a.size, b.size, t)}; }
Rgba mix(const Rgba& a, const Rgba& b, double t) {
  return {mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t), mix(a.alpha, b.alpha, t)};
}

// The number a part names inside a point, a size or a rectangle.
double* number_part(AnimationValue& whole, ValuePart part) {
  // The pointer leads into `whole`, so it holds only while that value lives and keeps its kind.
  // Plain numbers and colours have no parts here and give null.
  if (auto* p = std::get_if<Point>(&whole)) {
    if (part == ValuePart::x) return &p->x;
    if (part == ValuePart::y) return &p->y;
  } else if (auto* s = std::get_if<Size>(&whole)) {
    if (part == ValuePart::width) return &s->width;
    if (part == ValuePart::height) return &s->height;
  } else if (auto* r = std::get_if<Rect>(&whole)) {
    switch (part) {
      case ValuePart::x:
      // For a rectangle, "x" and "origin.x" name the same number.
      case ValuePart::origin_x: return &r->origin.x;
      case ValuePart::y:
      case ValuePart::origin_y: return &r->origin.y;
      case ValuePart::width: return &r->size.width;
      case ValuePart::height: return &r->size.height;
      default: break;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<KeyPath> parse_key_path(std::string_view path) {
  // Only the first dot splits: "bounds.size.height" becomes "bounds" and "size.height". Whether
  // the property has such a part is not checked here, so "opacity.x" parses too.
  auto dot = path.find('.');
  KeyPath key{std::string(path.substr(0, dot)), ValuePart::whole};
  // A path that is empty or starts with a dot names no property.
  if (key.property.empty()) return std::nullopt;
  if (dot == std::string_view::npos) return key;
  std::string_view rest = path.substr(dot + 1);
  if (rest == "x") {
    key.part = ValuePart::x;
  } else if (rest == "y") {
    key.part = ValuePart::y;
  } else if (rest == "origin") {
    key.part = ValuePart::origin;
  } else if (rest == "size") {
    key.part = ValuePart::size;
  } else if (rest == "origin.x") {
    key.part = ValuePart::origin_x;
  } else if (rest == "origin.y") {
    key.part = ValuePart::origin_y;
  } else if (rest == "size.width" || rest == "width") {
    key.part = ValuePart::width;
  } else if (rest == "size.height" || rest == "height") {
    key.part = ValuePart::height;
  } else {
    // Also reached by a trailing dot, as in "bounds.", which leaves an empty part.
    return std::nullopt;
  }
  return key;
}

std::optional<AnimationValue> value_part(const AnimationValue& whole, ValuePart part) {
  if (part == ValuePart::whole) return whole;
  if (const auto* r = std::get_if<Rect>(&whole)) {
    // Origin and size are values of their own rather than single numbers, so number_part cannot
    // return them.
    if (part == ValuePart::origin) return AnimationValue{r->origin};
    if (part == ValuePart::size) return AnimationValue{r->size};
  }
  // number_part needs a value it may point into for writing, hence the copy of the const one.
  AnimationValue copy = whole;
  if (double* number = number_part(copy, part)) return AnimationValue{*number};
  return std::nullopt;
}

bool set_value_part(AnimationValue& whole, ValuePart part, const AnimationValue& value) {
  if (part == ValuePart::whole) {
    // Assigning another kind would change the type the property holds, so a whole value must match
    // in kind.
    if (whole.index() != value.index()) return false;
    whole = value;
    return true;
  }
  if (auto* r = std::get_if<Rect>(&whole)) {
    if (part == ValuePart::origin) {
      const auto* origin = std::get_if<Point>(&value);
      if (!origin) return false;
      r->origin = *origin;
      return true;
    }
    if (part == ValuePart::size) {
      const auto* size = std::get_if<Size>(&value);
      if (!size) return false;
      r->size = *size;
      return true;
    }
  }
  const auto* number = std::get_if<double>(&value);
  // Stays null when the new value is no number or the part does not exist; both end in false with
  // `whole` untouched.
  double* target = number ? number_part(whole, part) : nullptr;
  if (!target) return false;
  *target = *number;
  return true;
}

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double progress) {
  if (from.index() != to.index()) return to;
  return std::visit(
      [&](const auto& a) -> AnimationValue {
        using T = std::decay_t<decltype(a)>;
        // The kinds were compared above, so std::get cannot throw here. From 10 to 20 at 0.25, mix
        // gives 10 + 10 * 0.25 = 12.5.
        return mix(a, std::get<T>(to), progress);
      },
      from);
}

}  // namespace nova::layer
