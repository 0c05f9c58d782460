/*
 * Builds the constraints that tie a layer to its superlayer or a sibling, and later moves those
 * that carry an identifier. The small functions all go through add, which makes sure the
 * superlayer has a layout manager before the constraint is attached. A layer must therefore
 * already be in its superlayer when it is constrained. update_constraint swaps a constraint for a
 * changed copy, since the stored ones are const.
 */
#include "Toolkit/Layer/OVLLayerConstraints.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Layer/ConstraintLayoutManager.h"
#include "Platform/Layer/Layer.h"

using nova::layer::Constraint;
using Attribute = nova::layer::ConstraintAttribute;

namespace {

// attribute = source.attribute × scale + offset, added to the layer.
template <class C = Constraint, class... Extra>
std::shared_ptr<const C> add(nova::layer::Layer& layer, Attribute attribute, std::string source,
                             Attribute source_attribute, double scale, double offset, Extra&&... extra) {
  // Without a superlayer this does nothing, yet the constraint is still added; adding the layer to
  // a tree later does not install a manager from here.
  ensure_constraint_layout_manager(layer);
  auto constraint =
      std::make_shared<const C>(attribute, std::move(source), source_attribute, scale, offset, std::forward<Extra>(extra)...);
  layer.add_constraint(constraint);
  return constraint;
}

// The same attribute of the superlayer.
template <class C = Constraint, class... Extra>
std::shared_ptr<const C> to_superlayer(nova::layer::Layer& layer, Attribute attribute, double scale, double offset,
                                       Extra&&... extra) {
  // extra carries what C's constructor takes beyond the plain constraint, which for
  // OVLCAConstraint is the identifier.
  return add<C>(layer, attribute, Constraint::superlayer_name, attribute, scale, offset, std::forward<Extra>(extra)...);
}

}  // namespace

void ensure_constraint_layout_manager(nova::layer::Layer& layer) {
  nova::layer::Layer* superlayer = layer.superlayer();
  // The manager belongs to the superlayer because it lays out its sublayers. One already there is
  // kept, whatever its kind.
  if (superlayer && !superlayer->layout_manager()) {
    superlayer->set_layout_manager(std::make_shared<nova::layer::ConstraintLayoutManager>());
  }
}

OVLConstraintRef match_superlayer_width_scaled(nova::layer::Layer& layer, double offset, double scale) {
  // Offset is added after scaling: a superlayer 400 wide with scale 0.5 and offset −10 gives 190.
  // The parameters come in the opposite order to the call.
  return to_superlayer(layer, Attribute::width, scale, offset);
}

OVLConstraintRef match_superlayer_height_scaled(nova::layer::Layer& layer, double offset, double scale) {
  return to_superlayer(layer, Attribute::height, scale, offset);
}

OVLConstraintRef match_superlayer_width(nova::layer::Layer& layer) { return to_superlayer(layer, Attribute::width, 1, 0); }

OVLConstraintRef pin_min_x_to_superlayer(nova::layer::Layer& layer, double offset) {
  return to_superlayer(layer, Attribute::min_x, 1, offset);
}

OVLConstraintRef pin_max_x_to_superlayer(nova::layer::Layer& layer, double inset) {
  // The inset counts inward, so it is negated: with the superlayer's right edge at 300, an inset
  // of 12 puts the layer's at 288.
  return to_superlayer(layer, Attribute::max_x, 1, -inset);
}

OVLConstraintRef center_x_in_superlayer(nova::layer::Layer& layer, double offset) {
  return to_superlayer(layer, Attribute::mid_x, 1, offset);
}

OVLConstraintRef center_y_in_superlayer(nova::layer::Layer& layer, double offset) {
  return to_superlayer(layer, Attribute::mid_y, 1, offset);
}

OVLIdentifiedConstraintRef pin_min_y_to_superlayer(nova::layer::Layer& layer, std::optional<std::string> identifier,
                                                   double offset) {
  // Made as an OVLCAConstraint so that update_constraint can find it when an identifier is given.
  return to_superlayer<OVLCAConstraint>(layer, Attribute::min_y, 1, offset, std::move(identifier));
}

OVLIdentifiedConstraintRef pin_max_y_to_superlayer(nova::layer::Layer& layer, std::optional<std::string> identifier,
                                                   double inset) {
  // The stored offset is the negated inset. A later update_constraint sets that offset directly,
  // so moving to an inset of 20 means passing −20.
  return to_superlayer<OVLCAConstraint>(layer, Attribute::max_y, 1, -inset, std::move(identifier));
}

OVLIdentifiedConstraintRef place_left_of_sibling(nova::layer::Layer& layer, const nova::layer::Layer& sibling,
                                                 std::optional<std::string> identifier, double spacing) {
  // The sibling is tied by the name it has now, so it needs its name before this call. With its
  // left edge at 200 and spacing 8, the layer's right edge lands at 192.
  return add<OVLCAConstraint>(layer, Attribute::max_x, sibling.name(), Attribute::min_x, 1, -spacing,
                              std::move(identifier));
}

OVLConstraintRef place_right_of_sibling(nova::layer::Layer& layer, const nova::layer::Layer& sibling, double spacing) {
  return add(layer, Attribute::min_x, sibling.name(), Attribute::max_x, 1, spacing);
}

void fill_superlayer(nova::layer::Layer& layer) {
  // These carry no identifier, so update_constraint passes over them.
  to_superlayer<OVLCAConstraint>(layer, Attribute::min_y, 1, 0);
  to_superlayer<OVLCAConstraint>(layer, Attribute::max_y, 1, 0);
  to_superlayer(layer, Attribute::min_x, 1, 0);
  to_superlayer(layer, Attribute::max_x, 1, 0);
}

void update_constraint(nova::layer::Layer& layer, const std::string& identifier, std::optional<double> scale,
                       std::optional<double> offset) {
  // A copy of the list, edited here and handed back whole through set_constraints.
  auto constraints = layer.constraints();
  for (auto& constraint : constraints) {
    const auto* identified = dynamic_cast<const OVLCAConstraint*>(constraint.get());
    // Plain constraints fail the cast, and one without an identifier differs from every string,
    // even an empty one.
    if (!identified || identified->ca_identifier != identifier) continue;
    constraint = identified->copy_with(scale, offset);
    // The list is moved away here, so the loop must end; with duplicate identifiers the first
    // match alone changes.
    layer.set_constraints(std::move(constraints));
    return;
  }
  log_warn("cannot find contraint " + identifier);
}
