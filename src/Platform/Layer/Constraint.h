// A layout constraint of a layer: at layout time, attribute A of the layer = attribute B of the
// source × scale + offset. The source is named: "superlayer" is the layer's superlayer (its
// bounds), any other name the sibling layer of that name (its frame). Constraints take effect
// when the superlayer has a ConstraintLayoutManager.
#pragma once

#include <string>

namespace nova::layer {

enum class ConstraintAttribute { min_x = 0, mid_x = 1, max_x = 2, width = 3, min_y = 4, mid_y = 5, max_y = 6, height = 7 };

class Constraint {
 public:
  static constexpr const char* superlayer_name = "superlayer";

  Constraint(ConstraintAttribute attribute, std::string source_name, ConstraintAttribute source_attribute,
             double scale = 1, double offset = 0);
  virtual ~Constraint() = default;

  ConstraintAttribute attribute() const { return attribute_; }
  const std::string& source_name() const { return source_name_; }
  ConstraintAttribute source_attribute() const { return source_attribute_; }
  double scale() const { return scale_; }
  double offset() const { return offset_; }

 private:
  ConstraintAttribute attribute_;
  std::string source_name_;
  ConstraintAttribute source_attribute_;
  double scale_;
  double offset_;
};

}  // namespace nova::layer
