// Placing a layer inside its superlayer, or beside a named sibling, with constraints. Each
// operation first gives the superlayer a constraint layout manager when it has no layout
// manager (a layer without a superlayer gets its constraint all the same; it acts once the
// layer is in a superlayer with one), then adds the constraint and returns it. The scale is 1
// unless one is given; a scale of 0 gives a fixed size (the offset).
#pragma once

#include "Toolkit/Layer/OVLCAConstraint.h"

#include <memory>
#include <optional>
#include <string>

namespace nova::layer {
class Layer;
}

using OVLConstraintRef = std::shared_ptr<const nova::layer::Constraint>;
using OVLIdentifiedConstraintRef = std::shared_ptr<const OVLCAConstraint>;

// The superlayer gets a new ConstraintLayoutManager when it has no layout manager.
void ensure_constraint_layout_manager(nova::layer::Layer& layer);

// width = superlayer.width × scale + offset; the same for the height.
OVLConstraintRef match_superlayer_width_scaled(nova::layer::Layer& layer, double offset, double scale);
OVLConstraintRef match_superlayer_height_scaled(nova::layer::Layer& layer, double offset, double scale);
OVLConstraintRef match_superlayer_width(nova::layer::Layer& layer);
// minX = superlayer.minX + offset; maxX = superlayer.maxX − inset.
OVLConstraintRef pin_min_x_to_superlayer(nova::layer::Layer& layer, double offset);
OVLConstraintRef pin_max_x_to_superlayer(nova::layer::Layer& layer, double inset);
OVLConstraintRef center_x_in_superlayer(nova::layer::Layer& layer, double offset);
OVLConstraintRef center_y_in_superlayer(nova::layer::Layer& layer, double offset);
// minY = superlayer.minY + offset; maxY = superlayer.maxY − inset; found again by identifier.
OVLIdentifiedConstraintRef pin_min_y_to_superlayer(nova::layer::Layer& layer, std::optional<std::string> identifier,
                                                   double offset);
OVLIdentifiedConstraintRef pin_max_y_to_superlayer(nova::layer::Layer& layer, std::optional<std::string> identifier,
                                                   double inset);
// maxX = sibling.minX − spacing; minX = sibling.maxX + spacing. The sibling is named by its name,
// which must be set first.
OVLIdentifiedConstraintRef place_left_of_sibling(nova::layer::Layer& layer, const nova::layer::Layer& sibling,
                                                 std::optional<std::string> identifier, double spacing);
OVLConstraintRef place_right_of_sibling(nova::layer::Layer& layer, const nova::layer::Layer& sibling, double spacing);
// minY, maxY, minX and maxX equal to the superlayer's.
void fill_superlayer(nova::layer::Layer& layer);

// Replaces the first constraint, in list order, whose identifier is `identifier` with a copy of
// the given scale and offset (unchanged where none is given); the others keep their order.
// Without one it writes the warning "cannot find contraint " + identifier and changes nothing.
void update_constraint(nova::layer::Layer& layer, const std::string& identifier, std::optional<double> scale,
                       std::optional<double> offset);
