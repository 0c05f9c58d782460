/*
 * Builds a controller's root view on demand and keeps its appearance current. The first view()
 * call runs load_view, which ends in set_view, and then view_did_load, which sets up the content
 * and applies the appearance. Later changes arrive at appearance_did_change by one of two routes:
 * from a VLMControllerView that reports to its controller, or from the controller's own watch for
 * other kinds of widget. Queued work and watches hold the controller weakly, so they never prolong
 * its life.
 */
#include "Toolkit/Controllers/VLMViewController.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMValue.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/UI/DesktopAppearance.h"
#include "Toolkit/Controllers/VLMControllerView.h"

#include <gtkmm/window.h>

#include <cstdio>

VLMViewController::VLMViewController() = default;

VLMViewController::~VLMViewController() {
  log_verbose("deinit " + description());
  // Observers and the watch are dropped first, so no report arrives while the view is being
  // detached.
  observers_.clear();
  appearance_watch_.reset();
  if (view_) {
    if (auto* controller_view = dynamic_cast<VLMControllerView*>(view_.get())) controller_view->view_controller.reset();
    // Out of whatever still holds it before it goes.
    if (auto* window = dynamic_cast<Gtk::Window*>(view_->get_parent()); window && window->get_child() == view_.get()) {
      window->unset_child();
    }
  }
}

Gtk::Widget& VLMViewController::view() {
  if (!view_) {
    // Noted while the object is still whole: inside this base's destructor typeid(*this) names
    // only the base.
    class_name_ = vlm_value_detail::type_name(typeid(*this));
    load_view();
    // Covers a load_view override that set no view. `view_` is filled before view_did_load runs,
    // so setup_view may call view() without loading again; load_view itself must not call it
    // before set_view.
    if (!view_) set_view(std::make_unique<VLMControllerView>());
    view_did_load();
  }
  return *view_;
}

Gtk::Window* VLMViewController::window() const {
  if (!view_) return nullptr;
  // A view outside any window gives null here too.
  return dynamic_cast<Gtk::Window*>(view_->get_root());
}

void VLMViewController::start() {
  // Children start in the order they were added. A child's start must not add to this same list,
  // since push_back can move the elements under the loop.
  for (const auto& child : children_) child->start();
}

void VLMViewController::set_needs_display() {
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (self && self->view_) self->view_->queue_draw();
  });
}

bool VLMViewController::is_dark_mode() const { return system_dark_mode(); }

void VLMViewController::appearance_did_change() {
  // Stored before apply_appearance, so overrides can read `dark_mode` as the new value.
  dark_mode = is_dark_mode();
  apply_appearance();
}

void VLMViewController::add_child(std::shared_ptr<VLMViewController> child) {
  if (child) children_.push_back(std::move(child));
}

std::string VLMViewController::class_name() const {
  return class_name_.empty() ? vlm_value_detail::type_name(typeid(*this)) : class_name_;
}

std::string VLMViewController::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<" + class_name() + ": " + address + ">";
}

void VLMViewController::observe_notification(std::string name,
                                             std::function<void(const nova::Notification&)> observer) {
  observers_.push_back(nova::NotificationCenter::default_center().add_observer(
      std::move(name), nova::DispatchQueue::main(), std::move(observer)));
}

bool VLMViewController::system_dark_mode() { return nova::ui::desktop_is_dark(); }

void VLMViewController::load_view() { set_view(std::make_unique<VLMControllerView>()); }

void VLMViewController::view_did_load() {
  // The content must exist before the appearance is first applied to it.
  setup_view();
  appearance_did_change();
  // A VLMControllerView already watches and reports; a second watch would apply each change twice.
  if (dynamic_cast<VLMControllerView*>(view_.get())) return;
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  appearance_watch_ = nova::ui::watch_desktop_appearance([weak] {
    if (auto self = weak.lock()) self->appearance_did_change();
  });
}

void VLMViewController::set_view(std::unique_ptr<Gtk::Widget> view) {
  view_ = std::move(view);
  if (auto* controller_view = dynamic_cast<VLMControllerView*>(view_.get())) {
    controller_view->name = class_name();
    // weak_from_this is empty until a shared_ptr owns the controller. Loading the view from a
    // constructor would therefore leave it with nobody to report to.
    controller_view->view_controller = weak_from_this();
  }
}
