/*
 * Gives a window its own shortcut controller that triggers GTK's window.close action for one key;
 * the two public functions differ in key, modifiers, propagation phase and mark.
 */
#include "Platform/UI/WindowCloseKeys.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

namespace nova::ui {

namespace {

// Adds the key's shortcut once per window and key (the window's data remembers it).
void close_on_key(Gtk::Window& window, guint keyval, GdkModifierType modifiers, GtkPropagationPhase phase,
                  const char* mark) {
  GObject* object = G_OBJECT(window.gobj());
  // Each key has its own mark, so a repeated call adds no second controller while both keys can
  // still be set on one window.
  if (g_object_get_data(object, mark)) return;
  g_object_set_data(object, mark, GINT_TO_POINTER(1));
  GtkEventController* controller = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(controller, phase);
  gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(controller),
                                       gtk_shortcut_new(gtk_keyval_trigger_new(keyval, modifiers),
                                                        gtk_named_action_new("window.close")));
  // The widget takes ownership of the controller, as the controller did of the shortcut, so
  // neither is unreferenced here.
  gtk_widget_add_controller(GTK_WIDGET(window.gobj()), controller);
}

}  // namespace

void close_with_control_w(Gtk::Window& window) {
  close_on_key(window, GDK_KEY_w, GDK_CONTROL_MASK, GTK_PHASE_CAPTURE, "nova-close-with-control-w");
}

void close_with_escape(Gtk::Window& window) {
  close_on_key(window, GDK_KEY_Escape, GdkModifierType(0), GTK_PHASE_BUBBLE, "nova-close-with-escape");
}

}  // namespace nova::ui
