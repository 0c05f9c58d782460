#include "Composer/Window/VLMComposerWindow.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/WeakWindow.h"

VLMComposerWindow::VLMComposerWindow() {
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
