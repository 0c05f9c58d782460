// The base of the secondary window controllers: makes the window, shows a content controller's
// view in it, tells its owner when it opens and when its window has closed, and tells the
// window's delegate before the window closes. The controller keeps the window; the owner keeps
// the controller while it is open. A window made with a frame key opens at the size (and
// maximised state) last stored under that key and keeps storing it (VLMWindowState). Control+W
// closes the window as its close button does. Main thread only.
#pragma once

#include "Toolkit/Helpers/VLMGeometry.h"
#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <memory>
#include <string>

class VLMViewController;
class VLMWindowState;

class VLMGenericWindowController : public std::enable_shared_from_this<VLMGenericWindowController> {
 public:
  virtual ~VLMGenericWindowController();
  VLMGenericWindowController(const VLMGenericWindowController&) = delete;
  VLMGenericWindowController& operator=(const VLMGenericWindowController&) = delete;

  // A controller of class T with its window: with a generator, the generator's window sized by
  // its preferred content size; otherwise the class's own window sized by the content
  // controller's preferred size, else the class's default content size. With a frame key the
  // size stored under it comes first and the window's size is stored from then on. Then the
  // content hook, the window-ready hook, and the owner's window_controller_opened.
  template <class T = VLMGenericWindowController>
  static std::shared_ptr<T> create_window(const std::shared_ptr<VLMManageWindowControllerProtocol>& owner,
                                          const std::string& frame_name,
                                          const std::shared_ptr<VLMViewController>& content_view_controller,
                                          const std::shared_ptr<VLMWindowGeneratorProtocol>& generator) {
    std::shared_ptr<T> controller(new T());
    controller->build(owner, frame_name, content_view_controller, generator);
    return controller;
  }

  // The window; null once GTK has destroyed it (a sheet goes with its parent).
  Gtk::Window* window() const;
  // The controller whose window this is, or null.
  static std::shared_ptr<VLMGenericWindowController> controller_of(const Gtk::Window* window);
  const std::string& frame_name() const { return frame_name_; }
  std::shared_ptr<VLMViewController> content_view_controller() const { return content_; }
  // Shows the controller's view as the window's content.
  void set_content_view_controller(std::shared_ptr<VLMViewController> controller);
  void set_window_delegate(std::weak_ptr<VLMWindowDelegateProtocol> delegate) { delegate_ = std::move(delegate); }

  void show_window();
  // Closes the window as the user would (the delegate and the owner are told).
  void close();
  // The cancel action: closes the window.
  void cancel() { close(); }

  // Set by the presenter while the window is modal for the application.
  bool modal = false;

  // "<VLMGenericWindowController: 0x...>" with the frame key when there is one.
  std::string description() const;

  // Hooks. The default content size is the class's (800 x 600 here).
  virtual VLMSize default_content_size() const { return {800, 600}; }
  // The content controller the class makes itself (none here).
  virtual std::shared_ptr<VLMViewController> make_content_view_controller() { return nullptr; }
  // Runs once the window and its content are in place.
  virtual void window_ready() {}

 protected:
  VLMGenericWindowController();
  // The window the class makes itself: an empty titled, closable, resizable window.
  virtual std::unique_ptr<Gtk::Window> make_window();

 private:
  void build(const std::shared_ptr<VLMManageWindowControllerProtocol>& owner, const std::string& frame_name,
             const std::shared_ptr<VLMViewController>& content_view_controller,
             const std::shared_ptr<VLMWindowGeneratorProtocol>& generator);
  bool window_closing();

  std::unique_ptr<Gtk::Window> window_;
  std::unique_ptr<VLMWindowState> window_state_;
  std::shared_ptr<VLMViewController> content_;
  std::weak_ptr<VLMManageWindowControllerProtocol> owner_;
  std::weak_ptr<VLMWindowGeneratorProtocol> generator_;
  std::weak_ptr<VLMWindowDelegateProtocol> delegate_;
  std::string frame_name_;
  bool closed_ = false;
};
