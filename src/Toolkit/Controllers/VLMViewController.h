// The base of the view controllers: owns one root view, made on first use (load_view, then
// view_did_load), knows whether the desktop shows the dark appearance, and passes `start` on to
// its child controllers. Controllers are held by std::shared_ptr (make them with make_shared).
// When a controller ends it logs "deinit " and its description at the verbose level, and the
// notifications it observes through observe_notification stop reaching it. Main thread only,
// but set_needs_display, which may be called from anywhere.
#pragma once

#include "Toolkit/Helpers/VLMGeometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace nova {
class ObserverToken;
struct Notification;
}  // namespace nova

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
  // Redraws the view (when it is loaded) on a later turn of the main queue. From any thread.
  void set_needs_display();
  // Runs after the view has loaded and whenever dark_mode changes; the base does nothing.
  virtual void apply_appearance() {}
  // Whether the appearance is dark now: the application's dark-mode watcher (VLMDarkMode) once
  // it exists, GTK's settings before.
  virtual bool is_dark_mode() const;
  // The root view's report of an appearance change: dark_mode = is_dark_mode(), then
  // apply_appearance.
  virtual void appearance_did_change();

  void add_child(std::shared_ptr<VLMViewController> child);
  const std::vector<std::shared_ptr<VLMViewController>>& children() const { return children_; }

  // The content size the controller asks of a window made for it, if any.
  virtual std::optional<VLMSize> preferred_content_size() const { return preferred_content_size_; }
  virtual void set_preferred_content_size(std::optional<VLMSize> size) { preferred_content_size_ = size; }

  // The controller's class ("VLMActionTableViewController"). While the controller ends it is
  // the class noted when the view loaded ("VLMViewController" for a view never loaded).
  std::string class_name() const;
  // "<ClassName: 0x...>".
  std::string description() const;

  // Calls `observer` on the main thread for each notification of that name posted on the
  // default centre, until the controller ends.
  void observe_notification(std::string name, std::function<void(const nova::Notification&)> observer);

  // The desktop's appearance right now.
  static bool system_dark_mode();

 protected:
  // Makes the root view (the base: an empty VLMControllerView) and hands it to set_view.
  virtual void load_view();
  // After load_view: setup_view, then the appearance (dark_mode, apply_appearance), and from now
  // on every appearance change the root view reports.
  virtual void view_did_load();
  // The controller keeps the view; a VLMControllerView gets the controller's name and the
  // controller as the one it reports to.
  void set_view(std::unique_ptr<Gtk::Widget> view);

 private:
  std::unique_ptr<Gtk::Widget> view_;
  std::vector<std::shared_ptr<VLMViewController>> children_;
  std::optional<VLMSize> preferred_content_size_;
  // For a root view that is not a VLMControllerView, which reports nothing itself.
  std::unique_ptr<nova::ui::AppearanceWatch> appearance_watch_;
  std::vector<nova::ObserverToken> observers_;
  mutable std::string class_name_;
};
