#include "Toolkit/Helpers/VLMViewConstraints.h"

#include "Core/Logging/VLMLog.h"

#include <gtk/gtk.h>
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

// view.attribute = superview.attribute + constant (the superview is the layout's own widget).
void pin(Gtk::Widget& view, GtkConstraintAttribute attribute, double constant) {
  GtkConstraintLayout* layout = superview_layout(view);
  if (!layout) return;
  gtk_constraint_layout_add_constraint(
      layout, gtk_constraint_new(GTK_CONSTRAINT_TARGET(view.gobj()), attribute, GTK_CONSTRAINT_RELATION_EQ, nullptr,
                                 attribute, 1.0, constant, GTK_CONSTRAINT_STRENGTH_REQUIRED));
}

void pin_constant(Gtk::Widget& view, GtkConstraintAttribute attribute, double value) {
  GtkConstraintLayout* layout = superview_layout(view);
  if (!layout) return;
  gtk_constraint_layout_add_constraint(
      layout, gtk_constraint_new_constant(GTK_CONSTRAINT_TARGET(view.gobj()), attribute, GTK_CONSTRAINT_RELATION_EQ,
                                          value, GTK_CONSTRAINT_STRENGTH_REQUIRED));
}

}  // namespace

void fill_superview(Gtk::Widget& view) {
  if (!superview_layout(view)) return;
  for (auto attribute : {GTK_CONSTRAINT_ATTRIBUTE_WIDTH, GTK_CONSTRAINT_ATTRIBUTE_HEIGHT,
                         GTK_CONSTRAINT_ATTRIBUTE_CENTER_X, GTK_CONSTRAINT_ATTRIBUTE_CENTER_Y}) {
    pin(view, attribute, 0);
  }
}

void pin_top(Gtk::Widget& view, double constant) { pin(view, GTK_CONSTRAINT_ATTRIBUTE_TOP, constant); }
void pin_left(Gtk::Widget& view, double constant) { pin(view, GTK_CONSTRAINT_ATTRIBUTE_LEFT, constant); }
void pin_bottom(Gtk::Widget& view, double constant) { pin(view, GTK_CONSTRAINT_ATTRIBUTE_BOTTOM, -constant); }
void pin_right(Gtk::Widget& view, double constant) { pin(view, GTK_CONSTRAINT_ATTRIBUTE_RIGHT, -constant); }
void center_x_in_superview(Gtk::Widget& view) { pin(view, GTK_CONSTRAINT_ATTRIBUTE_CENTER_X, 0); }
void pin_width(Gtk::Widget& view, double width) { pin_constant(view, GTK_CONSTRAINT_ATTRIBUTE_WIDTH, width); }
void pin_height(Gtk::Widget& view, double height) { pin_constant(view, GTK_CONSTRAINT_ATTRIBUTE_HEIGHT, height); }
