#include "Composer/Window/VLMComposerWindow.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/WeakWindow.h"

namespace {

// The window's "move-focus": the fields' Tab and Shift+Tab and the window's own bindings end here.
void focus_moving(GtkWindow* window, GtkDirectionType direction, gpointer self) {
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return;
  const auto delegate = static_cast<VLMComposerWindow*>(self)->composer_window_delegatex;
  if (delegate && delegate->move_focus(direction == GTK_DIR_TAB_FORWARD)) {
    g_signal_stop_emission_by_name(window, "move-focus");
  }
}

}  // namespace

VLMComposerWindow::VLMComposerWindow() {
  g_signal_connect(gobj(), "move-focus", G_CALLBACK(focus_moving), this);
  set_decorated(true);
  set_deletable(true);
  set_resizable(true);
  // Connected before the window controller's own handler, which therefore hears only of the
  // closes that close_now lets through.
  signal_close_request().connect([this] { return close_requested(); }, false);
}

bool VLMComposerWindow::close_requested() {
  if (closing_) return false;
  close();
  return true;
}

void VLMComposerWindow::close() {
  if (closing_) return;
  if (auto delegate = composer_window_delegatex) delegate->window_should_close(*this);
}

void VLMComposerWindow::close_now(bool flag) {
  if (!flag) return;
  nova::ui::WeakWindow weak(this);
  nova::DispatchQueue::main()->async([weak] {
    auto* window = dynamic_cast<VLMComposerWindow*>(weak.get());
    if (!window || window->closing_) return;
    window->closing_ = true;
    window->Gtk::Window::close();
  });
}
