// Pinning a view inside its superview (its parent widget, which must place its children with a
// Gtk::ConstraintLayout, as VLMControllerView does). Each call adds required constraints; without
// a parent it writes the warning "missing superview" and adds none.
#pragma once

namespace Gtk {
class Widget;
}

// Equal width, height, horizontal and vertical centre.
void fill_superview(Gtk::Widget& view);
// The edge at the same edge of the superview: top and left plus `constant`, bottom and right
// minus `constant` (so a positive constant always insets).
void pin_top(Gtk::Widget& view, double constant = 0);
void pin_left(Gtk::Widget& view, double constant = 0);
void pin_bottom(Gtk::Widget& view, double constant = 0);
void pin_right(Gtk::Widget& view, double constant = 0);
void center_x_in_superview(Gtk::Widget& view);
// A fixed width and height (no superview anchor; a view with a parent only).
void pin_width(Gtk::Widget& view, double width);
void pin_height(Gtk::Widget& view, double height);
