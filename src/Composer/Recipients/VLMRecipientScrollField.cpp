/*
 * Wraps a field in a vertical scroller that re-presents its popover children at each allocation
 * and reports a new width afterwards through the main queue.
 */
#include "Composer/Recipients/VLMRecipientScrollField.h"

#include "Composer/Recipients/VLMRecipientStyle.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <gtk/gtk.h>

VLMRecipientScrollField::VLMRecipientScrollField() {
  vlm_install_recipient_style();
  add_css_class("recipient-scroll");
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_overlay_scrolling(true);
  set_has_frame(false);
  set_propagate_natural_height(false);
}

void VLMRecipientScrollField::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::ScrolledWindow::size_allocate_vfunc(width, height, baseline);
  for (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(gobj())); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER(child)) gtk_popover_present(GTK_POPOVER(child));
  }
  if (width == last_width_) return;
  last_width_ = width;
  std::weak_ptr<bool> alive = alive_;
  // Deferred so that the handler may change sizes without doing it in the middle of this
  // allocation. The widget can be gone by then, which the weak pointer detects.
  nova::DispatchQueue::main()->async([this, alive] {
    if (alive.lock() && on_width_changed) on_width_changed();
  });
}
