/*
 * Stores the constraint's fields as given; the source name is not checked here but looked up when
 * the layout runs.
 */
#include "Platform/Layer/Constraint.h"

namespace nova::layer {

Constraint::Constraint(ConstraintAttribute attribute, std::string source_name, ConstraintAttribute source_attribute,
                       double scale, double offset)
    : attribute_(attribute),
      source_name_(std::move(source_name)),
      source_attribute_(source_attribute),
      scale_(scale),
      offset_(offset) {}

}  // namespace nova::layer
