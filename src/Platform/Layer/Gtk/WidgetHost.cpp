/*
 * Passes the layer tree's questions and notices on to a widget pointer that detach() sets to null.
 * From then on the host answers as unmapped, without a scale, not resizing and without an event,
 * and notices go nowhere. The appearance alone is asked of the desktop, so it needs no widget.
 */
#include "Platform/Layer/Gtk/WidgetHost.h"

#include "Platform/Layer/Gtk/CurrentEvent.h"
#include "Platform/Layer/Gtk/LayerWidget.h"
#include "Platform/UI/DesktopAppearance.h"

#include <gtk/gtk.h>

namespace nova::layer {

bool WidgetHost::is_mapped() const { return widget_ && widget_->get_mapped(); }

std::optional<double> WidgetHost::window_scale() const {
  // GTK reports a scale factor even for a widget in no window, so the missing native ancestor is
  // what tells "no window" from a scale of 1.
  if (!widget_ || !gtk_widget_get_native(widget_->gobj())) return std::nullopt;
  return static_cast<double>(gtk_widget_get_scale_factor(widget_->gobj()));
}

bool WidgetHost::dark_appearance() const { return nova::ui::desktop_is_dark(); }

bool WidgetHost::in_live_resize() const { return widget_ && widget_->in_live_resize(); }

void WidgetHost::animations_started() {
  if (widget_) widget_->animations_started();
}

void WidgetHost::needs_display() {
  if (widget_) widget_->layers_changed();
}

const InputEvent* WidgetHost::current_event() const {
  if (!widget_) return nullptr;
  return CurrentEvent::of_window(gtk_widget_get_root(widget_->gobj()));
}

}  // namespace nova::layer
