/*
 * Runs the life of a secondary window, from build through showing and closing to disposal. build
 * sizes the window, registers it for controller_of, connects the close handler and reports to the
 * owner last. Closing hides the window and tells the owner on a later turn of the main queue; the
 * window itself goes only with the controller. The owner, generator and delegate are held weakly,
 * so the controller does not keep them alive.
 */
#include "Toolkit/Windows/VLMGenericWindowController.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/WindowCloseKeys.h"
#include "Platform/UI/WindowDisposal.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMWindowState.h"

#include <gtkmm/window.h>

#include <cstdio>
#include <unordered_map>

namespace {

// The window of every controller alive, for the window queries (main thread only).
std::unordered_map<const Gtk::Window*, std::weak_ptr<VLMGenericWindowController>>& controllers_by_window() {
  // The values are weak, so the map does not keep controllers alive; the destructor takes out the
  // entry under its window's pointer.
  static std::unordered_map<const Gtk::Window*, std::weak_ptr<VLMGenericWindowController>> map;
  return map;
}

}  // namespace

VLMGenericWindowController::VLMGenericWindowController() = default;

VLMGenericWindowController::~VLMGenericWindowController() {
  log_verbose("deinit " + description());
  // The state object was built on a reference to the window, so it goes while the window still
  // exists.
  window_state_.reset();
  if (window_) controllers_by_window().erase(window_.get());
  // The window goes first, with the content's view still in it (the view itself belongs to its
  // controller and outlives the window, out of it).
  nova::ui::delete_window(window_.release());
  content_.reset();
}

Gtk::Window* VLMGenericWindowController::window() const {
  // The C++ wrapper can outlive the GTK object it wraps; gobj() is null from then on, although
  // window_ is still set.
  return window_ && window_->gobj() ? window_.get() : nullptr;
}

std::shared_ptr<VLMGenericWindowController> VLMGenericWindowController::controller_of(const Gtk::Window* window) {
  auto& map = controllers_by_window();
  auto found = map.find(window);
  return found == map.end() ? nullptr : found->second.lock();
}

std::string VLMGenericWindowController::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  std::string text = std::string("<VLMGenericWindowController: ") + address;
  if (!frame_name_.empty()) text += " " + frame_name_;
  return text + ">";
}

// Runs after construction, once a shared_ptr owns the controller: weak_from_this and
// shared_from_this need that owner, and the virtual hooks need the finished subclass. The content
// controller passed in is used only for its preferred size; the caller shows it with
// set_content_view_controller.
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
  // Reached without a generator, or when it made no window. In the second case its size stays in
  // use unless a content controller replaces it.
  if (!window_) {
    window_ = make_window();
    if (content_view_controller) size = content_view_controller->preferred_content_size();
  }
  const VLMRect frame = VLMWindowState::frame_for(frame_name, size.value_or(default_content_size()));
  // The casts drop fractions: a width of 640.8 becomes 640.
  window_->set_default_size(static_cast<int>(frame.width), static_cast<int>(frame.height));
  // Maximising comes after the default size, which the window returns to when it is unmaximised.
  if (VLMWindowState::stored_maximized(frame_name)) window_->maximize();
  controllers_by_window()[window_.get()] = weak_from_this();
  if (!frame_name.empty()) {
    window_state_ = std::make_unique<VLMWindowState>(*window_, frame_name);
    window_state_->start();
  }
  // The controller keeps the window: closing only hides it.
  window_->set_hide_on_close(true);
  nova::ui::close_with_control_w(*window_);

  if (auto content = make_content_view_controller()) set_content_view_controller(std::move(content));
  owner_ = owner;
  generator_ = generator;
  // The false argument puts this handler ahead of GTK's default one, which does the hiding.
  window_->signal_close_request().connect([this] { return window_closing(); }, false);
  window_ready();
  if (owner) owner->window_controller_opened(shared_from_this());
}

std::unique_ptr<Gtk::Window> VLMGenericWindowController::make_window() {
  auto window = std::make_unique<Gtk::Window>();
  window->set_decorated(true);
  window->set_deletable(true);
  window->set_resizable(true);
  return window;
}

void VLMGenericWindowController::set_content_view_controller(std::shared_ptr<VLMViewController> controller) {
  // The content is remembered even when the window is gone, so content_view_controller() still
  // answers.
  content_ = std::move(controller);
  Gtk::Window* shown_in = window();
  if (!shown_in) return;
  if (content_) {
    shown_in->set_child(content_->view());
  } else {
    shown_in->unset_child();
  }
}

void VLMGenericWindowController::show_window() {
  Gtk::Window* shown = window();
  if (!shown) return;
  // Arms the report to the owner again, so a window shown once more after closing reports its next
  // closing too.
  closed_ = false;
  shown->present();
}

void VLMGenericWindowController::close() {
  if (Gtk::Window* closing = window()) closing->close();
}

// The delegate hears of each close request, the owner only of the first since the window was last
// shown by show_window: two requests in a row give two calls to the delegate and one to the owner.
bool VLMGenericWindowController::window_closing() {
  if (auto delegate = delegate_.lock()) delegate->window_will_close();
  if (!closed_) {
    closed_ = true;
    // The owner may let go of this controller (and its window): not while the window's own
    // signal runs.
    std::weak_ptr<VLMManageWindowControllerProtocol> owner = owner_;
    // The strong reference keeps the controller and its window alive until the task has run, even
    // if the owner lets go earlier.
    auto self = shared_from_this();
    nova::DispatchQueue::main()->async([owner, self] {
      if (auto keeper = owner.lock()) keeper->window_controller_closed(self);
    });
  }
  return false;  // GTK goes on and hides the window
}
