// A plain label: text that ends in an ellipsis where it does not fit, left-aligned, neither
// selectable nor focusable, with no background or border.
#pragma once

namespace Gtk {
class Label;
}

// A managed label (its parent deletes it).
Gtk::Label* make_label();
// A managed label as make_label gives, its font the theme's at `pixels` pixels high.
Gtk::Label* make_label_with_pixel_size(double pixels);
// The same at `points` points.
Gtk::Label* make_label_with_point_size(double points);
