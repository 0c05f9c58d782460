// A layer constraint with an identifier, so that a screen can find it again by name and move
// the edge it holds (update_constraint in OVLLayerConstraints.h).
#pragma once

#include "Platform/Layer/Constraint.h"

#include <memory>
#include <optional>
#include <string>

class OVLCAConstraint : public nova::layer::Constraint {
 public:
  OVLCAConstraint(nova::layer::ConstraintAttribute attribute, std::string source_name,
                  nova::layer::ConstraintAttribute source_attribute, double scale, double offset,
                  std::optional<std::string> identifier = std::nullopt);

  std::optional<std::string> ca_identifier;

  // The same attribute, source and identifier, with the given scale and offset (the receiver's
  // where none is given).
  virtual std::shared_ptr<OVLCAConstraint> copy_with(std::optional<double> scale, std::optional<double> offset) const;
};
