#include "App/Main/VLMMenuBarFocus.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

namespace {

constexpr const char* state_key = "nova-menu-bar-focus";
constexpr const char* watched_menu_key = "nova-menu-bar-focus-watched";

// The last focus outside any menu (a weak pointer: null once that widget is gone).
struct FocusState {
  GtkWidget* last = nullptr;

  void remember(GtkWidget* widget) {
    if (last == widget) return;
    if (last) g_object_remove_weak_pointer(G_OBJECT(last), reinterpret_cast<gpointer*>(&last));
    last = widget;
    if (last) g_object_add_weak_pointer(G_OBJECT(last), reinterpret_cast<gpointer*>(&last));
  }
  ~FocusState() { remember(nullptr); }
};

void free_state(gpointer data) { delete static_cast<FocusState*>(data); }

// Whether the focus was left behind by a closed menu: on the menu bar itself, or in a menu that
// is no longer shown.
bool left_by_menu(GtkWidget* focus) {
  if (!focus) return false;
  if (gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER_MENU_BAR)) return true;
  GtkWidget* menu = gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER_MENU);
  return menu && !gtk_widget_get_mapped(menu);
}

// After a menu closed (once the next menu of the bar, if any, has opened).
gboolean restore_focus(gpointer data) {
  auto* window = static_cast<GtkWindow*>(data);
  auto* state = static_cast<FocusState*>(g_object_get_data(G_OBJECT(window), state_key));
  if (state && left_by_menu(gtk_window_get_focus(window)) && state->last && gtk_widget_get_mapped(state->last)) {
    gtk_widget_grab_focus(state->last);
  }
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

void menu_closed(GtkPopover*, gpointer window) {
  g_idle_add(restore_focus, g_object_ref(window));
}

void focus_changed(GObject* object, GParamSpec*, gpointer) {
  auto* window = GTK_WINDOW(object);
  auto* state = static_cast<FocusState*>(g_object_get_data(object, state_key));
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!state || !focus) return;
  GtkWidget* menu = gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER_MENU);
  if (!menu) {
    if (!gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER_MENU_BAR)) state->remember(focus);
    return;
  }
  if (g_object_get_data(G_OBJECT(menu), watched_menu_key)) return;
  g_object_set_data(G_OBJECT(menu), watched_menu_key, GINT_TO_POINTER(1));
  // The menu is the window's own (its child): it never outlives the window.
  g_signal_connect(menu, "closed", G_CALLBACK(menu_closed), window);
}

}  // namespace

void VLMMenuBarFocus::watch(Gtk::Window& window) {
  GObject* object = G_OBJECT(window.gobj());
  if (g_object_get_data(object, state_key)) return;
  g_object_set_data_full(object, state_key, new FocusState, free_state);
  g_signal_connect(object, "notify::focus-widget", G_CALLBACK(focus_changed), nullptr);
}
