// The base of the view controllers: owns one root view, made on first use (load_view, then
// view_did_load), knows whether the desktop shows the dark appearance, and passes `start` on to
// its child controllers. Controllers are held by std::shared_ptr (make them with make_shared).
// Main thread only.
#pragma once

#include "Toolkit/Helpers/VLMGeometry.h"

#include <memory>
#include <optional>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace nova::ui {
class AppearanceWatch;
}

class VLMViewController : public std::enable_shared_from_this<VLMViewController> {
 public:
  VLMViewController();
  virtual ~VLMViewController();
  VLMViewController(const VLMViewController&) = delete;
  VLMViewController& operator=(const VLMViewController&) = delete;

  // The root view, loaded on first use.
  Gtk::Widget& view();
  bool is_view_loaded() const { return view_ != nullptr; }
  // The window that shows the view, or null (also while the view is not loaded).
  Gtk::Window* window() const;

  // True while the desktop's appearance is the dark one; refreshed on every change of it.
  bool dark_mode = false;

  // Runs once from view_did_load, before the appearance is applied; the base does nothing.
  virtual void setup_view() {}
  // Calls start on every child controller.
  virtual void start();
  // Runs after the view has loaded and whenever dark_mode changes; the base does nothing.
  virtual void apply_appearance() {}

  void add_child(std::shared_ptr<VLMViewController> child);
  const std::vector<std::shared_ptr<VLMViewController>>& children() const { return children_; }

  // The content size the controller asks of a window made for it, if any.
  virtual std::optional<VLMSize> preferred_content_size() const { return preferred_content_size_; }
  virtual void set_preferred_content_size(std::optional<VLMSize> size) { preferred_content_size_ = size; }

  // The desktop's appearance right now.
  static bool system_dark_mode();

 protected:
  // Makes the root view (the base: an empty VLMControllerView) and hands it to set_view.
  virtual void load_view();
  // After load_view: setup_view, then the appearance (dark_mode, apply_appearance), and from now
  // on every appearance change.
  virtual void view_did_load();
  // The controller keeps the view.
  void set_view(std::unique_ptr<Gtk::Widget> view);

 private:
  void refresh_appearance();

  std::unique_ptr<Gtk::Widget> view_;
  std::vector<std::shared_ptr<VLMViewController>> children_;
  std::optional<VLMSize> preferred_content_size_;
  std::unique_ptr<nova::ui::AppearanceWatch> appearance_watch_;
};
