#include "Toolkit/Windows/VLMGenericWindowController.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/WindowDisposal.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <gtkmm/window.h>

VLMGenericWindowController::VLMGenericWindowController() = default;

VLMGenericWindowController::~VLMGenericWindowController() {
  // The window goes first, with the content's view still in it (the view itself belongs to its
  // controller and outlives the window, out of it).
  nova::ui::delete_window(window_.release());
  content_.reset();
}

void VLMGenericWindowController::build(const std::shared_ptr<VLMManageWindowControllerProtocol>& owner,
                                       const std::string& frame_name,
                                       const std::shared_ptr<VLMViewController>& content_view_controller,
                                       const std::shared_ptr<VLMWindowGeneratorProtocol>& generator) {
  frame_name_ = frame_name;
  std::optional<VLMSize> size;
  if (generator) {
    window_ = generator->make_generated_window();
    size = generator->preferred_content_size();
  }
  if (!window_) {
    window_ = make_window();
    if (content_view_controller) size = content_view_controller->preferred_content_size();
  }
  const VLMSize content_size = size.value_or(default_content_size());
  window_->set_default_size(static_cast<int>(content_size.width), static_cast<int>(content_size.height));
  // The controller keeps the window: closing only hides it.
  window_->set_hide_on_close(true);

  if (auto content = make_content_view_controller()) set_content_view_controller(std::move(content));
  owner_ = owner;
  generator_ = generator;
  window_->signal_close_request().connect([this] { return window_closing(); }, false);
  window_ready();
  if (owner) owner->window_controller_opened(shared_from_this());
}

std::unique_ptr<Gtk::Window> VLMGenericWindowController::make_window() { return std::make_unique<Gtk::Window>(); }

void VLMGenericWindowController::set_content_view_controller(std::shared_ptr<VLMViewController> controller) {
  content_ = std::move(controller);
  if (!window_) return;
  if (content_) {
    window_->set_child(content_->view());
  } else {
    window_->unset_child();
  }
}

void VLMGenericWindowController::show_window() {
  if (!window_) return;
  closed_ = false;
  window_->present();
}

void VLMGenericWindowController::close() {
  if (window_) window_->close();
}

bool VLMGenericWindowController::window_closing() {
  if (auto delegate = delegate_.lock()) delegate->window_will_close();
  if (!closed_) {
    closed_ = true;
    // The owner may let go of this controller (and its window): not while the window's own
    // signal runs.
    std::weak_ptr<VLMManageWindowControllerProtocol> owner = owner_;
    auto self = shared_from_this();
    nova::DispatchQueue::main()->async([owner, self] {
      if (auto keeper = owner.lock()) keeper->window_controller_closed(self);
    });
  }
  return false;  // GTK goes on and hides the window
}
