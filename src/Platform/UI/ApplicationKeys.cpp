/*
 * Matches a key event against the accelerators registered with the application and runs the action
 * behind them. application_accel_actions only collects the matching names;
 * activate_application_accel walks that list and stops at the first enabled action, so a disabled
 * one passes the key on to the next.
 */
#include "Platform/UI/ApplicationKeys.h"

#include <gtk/gtk.h>
#include <gtkmm/application.h>

namespace nova::ui {

namespace {

constexpr const char app_prefix[] = "app.";

bool is_key_event(GdkEvent* event) {
  return event && (gdk_event_get_event_type(event) == GDK_KEY_PRESS || gdk_event_get_event_type(event) == GDK_KEY_RELEASE);
}

bool accel_matches(const Glib::ustring& accel, GdkEvent* event) {
  GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(accel.c_str());
  if (!trigger) return false;
  // A partial match counts as none, and FALSE leaves mnemonics out of the match.
  const bool exact = gtk_shortcut_trigger_trigger(trigger, event, FALSE) == GDK_KEY_MATCH_EXACT;
  g_object_unref(trigger);
  return exact;
}

}  // namespace

std::vector<std::string> application_accel_actions(Gtk::Application& application, GdkEvent* key_event) {
  std::vector<std::string> found;
  // Only presses pass, so letting go of the key does not run the action a second time.
  if (!is_key_event(key_event) || gdk_event_get_event_type(key_event) != GDK_KEY_PRESS) return found;
  for (const Glib::ustring& detailed : application.list_action_descriptions()) {
    if (detailed.raw().rfind(app_prefix, 0) != 0) continue;
    for (const Glib::ustring& accel : application.get_accels_for_action(detailed)) {
      if (accel_matches(accel, key_event)) {
        found.push_back(detailed.raw());
        // One match is enough: an action with two matching accelerators is listed once.
        break;
      }
    }
  }
  return found;
}

bool activate_application_accel(Gtk::Application& application, GdkEvent* key_event) {
  GActionGroup* group = G_ACTION_GROUP(application.gobj());
  for (const std::string& detailed : application_accel_actions(application, key_event)) {
    gchar* name = nullptr;
    GVariant* target = nullptr;
    // sizeof counts the terminator, so the offset is 4 and "app.open" is parsed as "open".
    if (!g_action_parse_detailed_name(detailed.c_str() + sizeof(app_prefix) - 1, &name, &target, nullptr)) continue;
    bool ran = false;
    if (g_action_group_get_action_enabled(group, name)) {
      g_action_group_activate_action(group, name, target);
      ran = true;
    }
    g_free(name);
    if (target) g_variant_unref(target);
    if (ran) return true;
  }
  return false;
}

}  // namespace nova::ui
