#include "Toolkit/Layer/OVLAccessibility.h"

#include "Platform/Layer/Gtk/LayerWidget.h"
#include "Toolkit/Layer/OVLView.h"

#include <gtkmm/widget.h>

namespace ovl_accessibility {

void name_control(Gtk::Widget& widget, const std::string& title) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, title.c_str(), -1);
  widget.set_tooltip_text(title);
}

void set_role(Gtk::Widget& widget, GtkAccessibleRole role) {
  g_object_set(G_OBJECT(widget.gobj()), "accessible-role", role, nullptr);
}

void set_disabled(Gtk::Widget& widget, bool disabled) {
  gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_DISABLED, disabled ? TRUE : FALSE, -1);
}

void announce(Gtk::Widget& widget, const std::string& label, const std::string& description) {
  GtkAccessible* accessible = GTK_ACCESSIBLE(widget.gobj());
  gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
  if (description.empty()) {
    gtk_accessible_reset_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
  } else {
    gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, description.c_str(), -1);
  }
}

void announce(const OVLView& layer, const std::string& label, const std::string& description) {
  // The tree's host (its root's), whatever nsview the layer was given.
  std::shared_ptr<nova::layer::Host> host = layer.host();
  if (!host) host = layer.nsview.lock();
  if (nova::layer::LayerWidget* widget = nova::layer::LayerWidget::from_host(host.get())) {
    announce(*widget, label, description);
  }
}

}  // namespace ovl_accessibility
