// What screen readers learn of a hosted layer tree. Layers are no widgets, so the tree shows as
// its one host widget: the controller gives that widget a role that fits the whole tree (a list,
// a tree) and keeps the widget's label and description on the item in focus (the selected row),
// so that a reader announces the row as the selection moves. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace Gtk {
class Widget;
}
class OVLView;

namespace ovl_accessibility {

// A control's title as its accessible label and its tooltip.
void name_control(Gtk::Widget& widget, const std::string& title);
// The widget's role; it takes effect only before the widget is first shown to a reader (set it
// when the widget is made).
void set_role(Gtk::Widget& widget, GtkAccessibleRole role);
// Whether a reader tells the widget (whose layers take the input) as disabled.
void set_disabled(Gtk::Widget& widget, bool disabled);
// The widget's accessible label and description (an empty description removes it).
void announce(Gtk::Widget& widget, const std::string& label, const std::string& description = {});
// The same on the host widget that shows the layer's tree; nothing while the layer has none.
void announce(const OVLView& layer, const std::string& label, const std::string& description = {});

}  // namespace ovl_accessibility
