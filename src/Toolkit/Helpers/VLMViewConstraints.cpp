#include "Toolkit/Helpers/VLMViewConstraints.h"

#include "Core/Logging/VLMLog.h"

#include <gtk/gtk.h>
#include <gtkmm/constraint.h>
#include <gtkmm/widget.h>

namespace {

// The constraint layout of the view's parent, or null (after the warning) when there is none.
GtkConstraintLayout* superview_layout(Gtk::Widget& view) {
  Gtk::Widget* parent = view.get_parent();
  if (!parent) {
    log_warn("missing superview");
    return nullptr;
  }
  GtkLayoutManager* manager = gtk_widget_get_layout_manager(parent->gobj());
  if (!manager || !GTK_IS_CONSTRAINT_LAYOUT(manager)) {
    log_warn("superview has no constraint layout");
    return nullptr;
  }
  return GTK_CONSTRAINT_LAYOUT(manager);
}

// Adds the constraint to the layout and hands out a reference of its own.
VLMConstraintRef add_view_constraint(GtkConstraintLayout* layout, GtkConstraint* constraint) {
  gtk_constraint_layout_add_constraint(layout, GTK_CONSTRAINT(g_object_ref(constraint)));
  return Glib::wrap(constraint);
}

// view.attribute = source.source_attribute + constant; a null source is the superview.
VLMConstraintRef relate(GtkConstraintLayout* layout, Gtk::Widget& view, GtkConstraintAttribute attribute,
                        GtkConstraintTarget* source, GtkConstraintAttribute source_attribute, double constant) {
  if (!layout) return nullptr;
  return add_view_constraint(layout, gtk_constraint_new(GTK_CONSTRAINT_TARGET(view.gobj()), attribute, GTK_CONSTRAINT_RELATION_EQ,
                                        source, source_attribute, 1.0, constant, GTK_CONSTRAINT_STRENGTH_REQUIRED));
}

// view.attribute = superview.attribute + constant.
VLMConstraintRef pin(Gtk::Widget& view, GtkConstraintAttribute attribute, double constant) {
  return relate(superview_layout(view), view, attribute, nullptr, attribute, constant);
}

VLMConstraintRef pin_constant(Gtk::Widget& view, GtkConstraintAttribute attribute, double value) {
  GtkConstraintLayout* layout = superview_layout(view);
  if (!layout) return nullptr;
  return add_view_constraint(layout, gtk_constraint_new_constant(GTK_CONSTRAINT_TARGET(view.gobj()), attribute,
                                                 GTK_CONSTRAINT_RELATION_EQ, value, GTK_CONSTRAINT_STRENGTH_REQUIRED));
}

// view.attribute = other.other_attribute + constant, in the superview both share (the other view
// may be that superview itself).
VLMConstraintRef beside(Gtk::Widget& view, GtkConstraintAttribute attribute, Gtk::Widget& other,
                        GtkConstraintAttribute other_attribute, double constant) {
  GtkConstraintLayout* layout = superview_layout(view);
  if (!layout) return nullptr;
  Gtk::Widget* parent = view.get_parent();
  GtkConstraintTarget* source = nullptr;
  if (&other != parent) {
    if (other.get_parent() != parent) {
      log_warn("views without a common superview");
      return nullptr;
    }
    source = GTK_CONSTRAINT_TARGET(other.gobj());
  }
  return relate(layout, view, attribute, source, other_attribute, constant);
}

void set_hidden(Gtk::Widget& view, bool hidden) {
  if (view.get_visible() == !hidden) return;
  view.set_visible(!hidden);
}

}  // namespace

void fill_superview(Gtk::Widget& view) {
  if (!superview_layout(view)) return;
  for (auto attribute : {GTK_CONSTRAINT_ATTRIBUTE_WIDTH, GTK_CONSTRAINT_ATTRIBUTE_HEIGHT,
                         GTK_CONSTRAINT_ATTRIBUTE_CENTER_X, GTK_CONSTRAINT_ATTRIBUTE_CENTER_Y}) {
    pin(view, attribute, 0);
  }
}

VLMConstraintRef pin_top(Gtk::Widget& view, double constant) { return pin(view, GTK_CONSTRAINT_ATTRIBUTE_TOP, constant); }
VLMConstraintRef pin_left(Gtk::Widget& view, double constant) {
  return pin(view, GTK_CONSTRAINT_ATTRIBUTE_LEFT, constant);
}
VLMConstraintRef pin_bottom(Gtk::Widget& view, double constant) {
  return pin(view, GTK_CONSTRAINT_ATTRIBUTE_BOTTOM, -constant);
}
VLMConstraintRef pin_right(Gtk::Widget& view, double constant) {
  return pin(view, GTK_CONSTRAINT_ATTRIBUTE_RIGHT, -constant);
}
VLMConstraintRef center_x_in_superview(Gtk::Widget& view) { return pin(view, GTK_CONSTRAINT_ATTRIBUTE_CENTER_X, 0); }
VLMConstraintRef center_y_in_superview(Gtk::Widget& view) { return pin(view, GTK_CONSTRAINT_ATTRIBUTE_CENTER_Y, 0); }
VLMConstraintRef match_superview_height(Gtk::Widget& view) { return pin(view, GTK_CONSTRAINT_ATTRIBUTE_HEIGHT, 0); }
VLMConstraintRef match_superview_width(Gtk::Widget& view) { return pin(view, GTK_CONSTRAINT_ATTRIBUTE_WIDTH, 0); }
VLMConstraintRef pin_width(Gtk::Widget& view, double width) {
  return pin_constant(view, GTK_CONSTRAINT_ATTRIBUTE_WIDTH, width);
}
VLMConstraintRef pin_height(Gtk::Widget& view, double height) {
  return pin_constant(view, GTK_CONSTRAINT_ATTRIBUTE_HEIGHT, height);
}

VLMConstraintRef place_below(Gtk::Widget& view, Gtk::Widget& other, double spacing) {
  return beside(view, GTK_CONSTRAINT_ATTRIBUTE_TOP, other, GTK_CONSTRAINT_ATTRIBUTE_BOTTOM, spacing);
}
VLMConstraintRef place_above(Gtk::Widget& view, Gtk::Widget& other, double spacing) {
  return beside(view, GTK_CONSTRAINT_ATTRIBUTE_BOTTOM, other, GTK_CONSTRAINT_ATTRIBUTE_TOP, spacing);
}
VLMConstraintRef place_left_of(Gtk::Widget& view, Gtk::Widget& other, double spacing) {
  return beside(view, GTK_CONSTRAINT_ATTRIBUTE_RIGHT, other, GTK_CONSTRAINT_ATTRIBUTE_LEFT, -spacing);
}
VLMConstraintRef place_right_of(Gtk::Widget& view, Gtk::Widget& other, double spacing) {
  return beside(view, GTK_CONSTRAINT_ATTRIBUTE_LEFT, other, GTK_CONSTRAINT_ATTRIBUTE_RIGHT, spacing);
}
VLMConstraintRef align_left(Gtk::Widget& view, Gtk::Widget& other, double offset) {
  return beside(view, GTK_CONSTRAINT_ATTRIBUTE_LEFT, other, GTK_CONSTRAINT_ATTRIBUTE_LEFT, offset);
}
VLMConstraintRef align_right(Gtk::Widget& view, Gtk::Widget& other, double offset) {
  return beside(view, GTK_CONSTRAINT_ATTRIBUTE_RIGHT, other, GTK_CONSTRAINT_ATTRIBUTE_RIGHT, offset);
}
VLMConstraintRef align_center_x(Gtk::Widget& view, Gtk::Widget& other, double offset) {
  return beside(view, GTK_CONSTRAINT_ATTRIBUTE_CENTER_X, other, GTK_CONSTRAINT_ATTRIBUTE_CENTER_X, offset);
}
VLMConstraintRef align_center_y(Gtk::Widget& view, Gtk::Widget& other, double offset) {
  return beside(view, GTK_CONSTRAINT_ATTRIBUTE_CENTER_Y, other, GTK_CONSTRAINT_ATTRIBUTE_CENTER_Y, offset);
}

void hide(Gtk::Widget& view, bool flag) { set_hidden(view, flag); }
void show(Gtk::Widget& view, bool flag) { set_hidden(view, !flag); }
