// Finding the application's windows and the controllers in them, without changing anything:
// the visible windows, the visible windows whose window controller shows a content controller
// of a given class (the composers), and the first controller of a class on the way up from the
// focused widget. GTK has no status-bar windows, so windows_except_status_bar is every window.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

namespace Gtk {
class Window;
}

class VLMViewController;

class VLMWindowQueries {
 public:
  // The windows that are shown, in GTK's order of top-level windows.
  static std::vector<Gtk::Window*> visible_windows();
  // Every window, shown or not.
  static std::vector<Gtk::Window*> windows_except_status_bar();

  // The visible windows whose window controller's content controller is a T.
  template <class T>
  static std::vector<Gtk::Window*> visible_composer_windows() {
    std::vector<Gtk::Window*> found;
    for (const auto& [window, content] : visible_contents()) {
      if (std::dynamic_pointer_cast<T>(content)) found.push_back(window);
    }
    return found;
  }
  // Those content controllers, in window order.
  template <class T>
  static std::vector<std::shared_ptr<T>> composer_view_controllers() {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& [window, content] : visible_contents()) {
      if (auto typed = std::dynamic_pointer_cast<T>(content)) found.push_back(std::move(typed));
    }
    return found;
  }

  // Starting at the focus widget of the active window (else of the main window), the first view
  // controller of class T whose root view is that widget or one of its ancestors; none without
  // such a window, without a focus widget, or when nothing on the way is a T.
  template <class T>
  static std::shared_ptr<T> first_responder_of_type() {
    for (const auto& controller : responder_chain()) {
      if (auto typed = std::dynamic_pointer_cast<T>(controller)) return typed;
    }
    return nullptr;
  }

  // The application's main window (none by default); kept weakly.
  static void set_main_window(Gtk::Window* window);
  static Gtk::Window* main_window();

 private:
  static std::vector<std::pair<Gtk::Window*, std::shared_ptr<VLMViewController>>> visible_contents();
  // The controllers of the views from the focus widget up, nearest first.
  static std::vector<std::shared_ptr<VLMViewController>> responder_chain();
};
