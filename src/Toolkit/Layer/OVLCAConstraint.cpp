/*
 * Adds an optional identifier to a constraint and makes changed copies that keep it, so a replaced
 * constraint can be found again.
 */
#include "Toolkit/Layer/OVLCAConstraint.h"

OVLCAConstraint::OVLCAConstraint(nova::layer::ConstraintAttribute attribute, std::string source_name,
                                 nova::layer::ConstraintAttribute source_attribute, double scale, double offset,
                                 std::optional<std::string> identifier)
    : Constraint(attribute, std::move(source_name), source_attribute, scale, offset),
      ca_identifier(std::move(identifier)) {}

std::shared_ptr<OVLCAConstraint> OVLCAConstraint::copy_with(std::optional<double> scale,
                                                            std::optional<double> offset) const {
  // An absent argument keeps the receiver's value: from scale 1 and offset 10, an offset of 24
  // alone gives scale 1 and offset 24.
  return std::make_shared<OVLCAConstraint>(attribute(), source_name(), source_attribute(), scale.value_or(this->scale()),
                                           offset.value_or(this->offset()), ca_identifier);
}
