#include "Platform/Web/WebViewFocus.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstddef>
#include <deque>

namespace nova::web {

namespace {

// How many of the last Tab presses that went to the page are remembered. The page answers a
// press in its own time: WebKit may pass one back after further presses have come and gone.
constexpr std::size_t remembered_page_tabs = 16;

// What one view watches: the window it is in (whose capture phase sees every key press before
// any widget does) and the last Tab presses that went to the page, known by their times (a press
// passed back carries its own), oldest first.
struct FocusPassage {
  WebKitWebView* view = nullptr;
  GtkWidget* root = nullptr;  // weak
  GtkEventController* keys = nullptr;
  std::deque<guint32> page_tabs;
};

bool is_tab(guint keyval) { return keyval == GDK_KEY_Tab || keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab; }

bool focus_in_view(const FocusPassage& passage) {
  GtkWidget* focus = passage.root ? gtk_root_get_focus(GTK_ROOT(passage.root)) : nullptr;
  GtkWidget* view = GTK_WIDGET(passage.view);
  return focus && (focus == view || gtk_widget_is_ancestor(focus, view));
}

gboolean on_key_pressed(GtkEventControllerKey* controller, guint keyval, guint, GdkModifierType, gpointer data) {
  auto* passage = static_cast<FocusPassage*>(data);
  if (!is_tab(keyval)) return FALSE;
  GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
  const guint32 time = event ? gdk_event_get_time(event) : 0;
  // An event without a time cannot be told from another: it goes its way.
  if (time == 0) return FALSE;
  auto& sent = passage->page_tabs;
  if (auto again = std::find(sent.begin(), sent.end(), time); again != sent.end()) {
    // A press that went to the page, passed back: it has moved the focus once already, wherever
    // the focus is now (out of the view, or back in it by later presses).
    sent.erase(again);
    return TRUE;
  }
  if (focus_in_view(*passage)) {
    // The press goes to the page; it comes back when the page hands the focus on.
    if (sent.size() == remembered_page_tabs) sent.pop_front();
    sent.push_back(time);
  }
  return FALSE;
}

void detach(FocusPassage& passage) {
  if (!passage.root) return;
  gtk_widget_remove_controller(passage.root, passage.keys);
  g_object_remove_weak_pointer(G_OBJECT(passage.root), reinterpret_cast<gpointer*>(&passage.root));
  passage.root = nullptr;
  passage.keys = nullptr;
  passage.page_tabs.clear();
}

// The inner widgets WebKit adds for its own use that are no place for the focus; dialogs the
// page opens (also children of the view) keep theirs.
void refuse_inner_focus(GtkWidget* view) {
  for (GtkWidget* child = gtk_widget_get_first_child(view); child; child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_TEXT_VIEW(child)) gtk_widget_set_can_focus(child, FALSE);
  }
}

void on_map(GtkWidget* view, gpointer data) {
  auto* passage = static_cast<FocusPassage*>(data);
  refuse_inner_focus(view);
  GtkWidget* root = GTK_WIDGET(gtk_widget_get_root(view));
  if (root == passage->root) return;
  detach(*passage);
  if (!root) return;
  passage->root = root;
  g_object_add_weak_pointer(G_OBJECT(root), reinterpret_cast<gpointer*>(&passage->root));
  passage->keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(passage->keys, GTK_PHASE_CAPTURE);
  g_signal_connect(passage->keys, "key-pressed", G_CALLBACK(on_key_pressed), passage);
  gtk_widget_add_controller(root, passage->keys);
}

void on_view_gone(gpointer data, GObject*) {
  auto* passage = static_cast<FocusPassage*>(data);
  detach(*passage);
  delete passage;
}

}  // namespace

void keep_focus_moving(WebKitWebView* view) {
  auto* passage = new FocusPassage;
  passage->view = view;
  refuse_inner_focus(GTK_WIDGET(view));
  g_signal_connect(view, "map", G_CALLBACK(on_map), passage);
  g_object_weak_ref(G_OBJECT(view), on_view_gone, passage);
}

}  // namespace nova::web
