// The main window: the menu bar, the toolbar along the top and the content controller's view
// below it. Closing it hides it (the application goes on, and a new launch shows it again); it
// owns the window's undo manager, whose undo and redo are the window's actions "win.undo" and
// "win.redo"; "win.find" puts the focus into the toolbar's search box; F6 and Shift+F6 move the
// keyboard focus pane by pane. Main thread only.
#pragma once

#include "Toolkit/Helpers/VLMGeometry.h"

#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>

#include <memory>
#include <vector>

namespace nova::ui {
class UndoManager;
}
class VLMMainToolBar;
class VLMViewController;

class VLMMainWindow : public Gtk::ApplicationWindow {
 public:
  // The frame key of the main window and its size when none is saved.
  static constexpr const char* frame_key = "main_window";
  static constexpr VLMSize default_size{800, 600};

  explicit VLMMainWindow(const Glib::RefPtr<Gtk::Application>& application);
  ~VLMMainWindow() override;

  // Puts the toolbar along the top (replacing one set before).
  void set_toolbar(std::unique_ptr<VLMMainToolBar> toolbar);
  VLMMainToolBar* toolbar() const { return toolbar_.get(); }

  // Shows the controller's view below the toolbar and keeps the controller.
  void set_content_view_controller(std::shared_ptr<VLMViewController> controller);
  const std::shared_ptr<VLMViewController>& content_view_controller() const { return content_; }

  // The window's size from the frame (GTK places the window itself).
  void set_frame(const VLMRect& frame);

  const std::shared_ptr<nova::ui::UndoManager>& undo_manager() const { return undo_manager_; }

  // The toolbar and the three panes of the content's split view, in order; null where there is
  // none. F6 and Shift+F6 move the focus through them (VLMMainPaneFocus.h).
  std::vector<Gtk::Widget*> panes() const;

 private:
  Gtk::Box layout_{Gtk::Orientation::VERTICAL};
  std::unique_ptr<VLMMainToolBar> toolbar_;
  std::shared_ptr<VLMViewController> content_;
  std::shared_ptr<nova::ui::UndoManager> undo_manager_;
};
