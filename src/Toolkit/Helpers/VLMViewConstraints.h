// Placing a view with constraints: inside its superview (its parent widget, which must place its
// children with a Gtk::ConstraintLayout, as VLMControllerView does) or beside another view of the
// same superview. Each call adds one required constraint and returns it. A view without a parent
// gets the warning "missing superview" and no constraint (none is returned); so does a pair of
// views that share no superview.
#pragma once

#include <memory>

namespace Gtk {
class Constraint;
class Widget;
}  // namespace Gtk

using VLMConstraintRef = std::shared_ptr<Gtk::Constraint>;

// Equal width, height, horizontal and vertical centre (four constraints, none returned).
void fill_superview(Gtk::Widget& view);
// The edge at the same edge of the superview: top and left plus `constant`, bottom and right
// minus `constant` (so a positive constant always insets).
VLMConstraintRef pin_top(Gtk::Widget& view, double constant = 0);
VLMConstraintRef pin_left(Gtk::Widget& view, double constant = 0);
VLMConstraintRef pin_bottom(Gtk::Widget& view, double constant = 0);
VLMConstraintRef pin_right(Gtk::Widget& view, double constant = 0);
VLMConstraintRef center_x_in_superview(Gtk::Widget& view);
VLMConstraintRef center_y_in_superview(Gtk::Widget& view);
VLMConstraintRef match_superview_height(Gtk::Widget& view);
VLMConstraintRef match_superview_width(Gtk::Widget& view);
// A fixed width and height (no superview anchor; a view with a parent only).
VLMConstraintRef pin_width(Gtk::Widget& view, double width);
VLMConstraintRef pin_height(Gtk::Widget& view, double height);

// Beside another view: top = other's bottom + spacing; bottom = other's top + spacing (the
// spacing added as given: −8 keeps the view 8 points above); right = other's left − spacing;
// left = other's right + spacing.
VLMConstraintRef place_below(Gtk::Widget& view, Gtk::Widget& other, double spacing);
VLMConstraintRef place_above(Gtk::Widget& view, Gtk::Widget& other, double spacing);
VLMConstraintRef place_left_of(Gtk::Widget& view, Gtk::Widget& other, double spacing);
VLMConstraintRef place_right_of(Gtk::Widget& view, Gtk::Widget& other, double spacing);
// The same edge or centre as the other view's, plus `offset`.
VLMConstraintRef align_left(Gtk::Widget& view, Gtk::Widget& other, double offset);
VLMConstraintRef align_right(Gtk::Widget& view, Gtk::Widget& other, double offset);
VLMConstraintRef align_center_x(Gtk::Widget& view, Gtk::Widget& other, double offset);
VLMConstraintRef align_center_y(Gtk::Widget& view, Gtk::Widget& other, double offset);

// Hidden when `flag` (hide) or unless it (show); the view hears of it only when that changes.
void hide(Gtk::Widget& view, bool flag);
void show(Gtk::Widget& view, bool flag);
