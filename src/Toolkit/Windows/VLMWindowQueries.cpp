/*
 * Reads GTK's list of top-level windows anew for each question; the only state kept here is one
 * weak reference to the main window. visible_windows feeds visible_contents, which the header's
 * composer templates filter by class, while responder_chain climbs the widget tree for
 * first_responder_of_type.
 */
#include "Toolkit/Windows/VLMWindowQueries.h"

#include "Platform/UI/WeakWindow.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"

#include <gtkmm/window.h>

namespace {

nova::ui::WeakWindow& main_window_ref() {
  static nova::ui::WeakWindow ref;
  return ref;
}

}  // namespace

std::vector<Gtk::Window*> VLMWindowQueries::windows_except_status_bar() { return Gtk::Window::list_toplevels(); }

std::vector<Gtk::Window*> VLMWindowQueries::visible_windows() {
  std::vector<Gtk::Window*> visible;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_visible()) visible.push_back(window);
  }
  return visible;
}

std::vector<std::pair<Gtk::Window*, std::shared_ptr<VLMViewController>>> VLMWindowQueries::visible_contents() {
  std::vector<std::pair<Gtk::Window*, std::shared_ptr<VLMViewController>>> contents;
  for (Gtk::Window* window : visible_windows()) {
    auto controller = VLMGenericWindowController::controller_of(window);
    // A window without a window controller, or whose controller has no content yet, is left out,
    // so the result can be shorter than visible_windows().
    if (!controller) continue;
    if (auto content = controller->content_view_controller()) contents.emplace_back(window, std::move(content));
  }
  return contents;
}

std::vector<std::shared_ptr<VLMViewController>> VLMWindowQueries::responder_chain() {
  Gtk::Window* window = nullptr;
  for (Gtk::Window* candidate : Gtk::Window::list_toplevels()) {
    // An active window that is hidden does not count; the search goes on, and the main window is
    // the fallback.
    if (candidate->get_visible() && candidate->is_active()) {
      window = candidate;
      break;
    }
  }
  if (!window) window = main_window();
  std::vector<std::shared_ptr<VLMViewController>> chain;
  if (!window) return chain;
  for (Gtk::Widget* widget = window->get_focus(); widget; widget = widget->get_parent()) {
    if (auto* view = dynamic_cast<VLMControllerView*>(widget)) {
      // The view holds its controller weakly: one whose controller is gone is passed over, and the
      // climb continues with its ancestors.
      if (auto controller = view->view_controller.lock()) chain.push_back(std::move(controller));
    }
  }
  return chain;
}

void VLMWindowQueries::set_main_window(Gtk::Window* window) { main_window_ref() = nova::ui::WeakWindow(window); }

Gtk::Window* VLMWindowQueries::main_window() { return main_window_ref().get(); }
