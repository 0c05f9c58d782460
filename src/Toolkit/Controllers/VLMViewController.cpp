#include "Toolkit/Controllers/VLMViewController.h"

#include "Platform/UI/DesktopAppearance.h"
#include "Toolkit/Controllers/VLMControllerView.h"

#include <gtkmm/window.h>

VLMViewController::VLMViewController() = default;

VLMViewController::~VLMViewController() {
  appearance_watch_.reset();
  if (view_) {
    // Out of whatever still holds it before it goes.
    if (auto* window = dynamic_cast<Gtk::Window*>(view_->get_parent()); window && window->get_child() == view_.get()) {
      window->unset_child();
    }
  }
}

Gtk::Widget& VLMViewController::view() {
  if (!view_) {
    load_view();
    if (!view_) set_view(std::make_unique<VLMControllerView>());
    view_did_load();
  }
  return *view_;
}

Gtk::Window* VLMViewController::window() const {
  if (!view_) return nullptr;
  return dynamic_cast<Gtk::Window*>(view_->get_root());
}

void VLMViewController::start() {
  for (const auto& child : children_) child->start();
}

void VLMViewController::add_child(std::shared_ptr<VLMViewController> child) {
  if (child) children_.push_back(std::move(child));
}

bool VLMViewController::system_dark_mode() { return nova::ui::desktop_is_dark(); }

void VLMViewController::load_view() { set_view(std::make_unique<VLMControllerView>()); }

void VLMViewController::view_did_load() {
  setup_view();
  refresh_appearance();
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  appearance_watch_ = nova::ui::watch_desktop_appearance([this, weak] {
    if (weak.lock()) refresh_appearance();
  });
}

void VLMViewController::set_view(std::unique_ptr<Gtk::Widget> view) {
  view_ = std::move(view);
  if (auto* controller_view = dynamic_cast<VLMControllerView*>(view_.get())) {
    controller_view->view_controller = weak_from_this();
  }
}

void VLMViewController::refresh_appearance() {
  dark_mode = system_dark_mode();
  apply_appearance();
}
