#include "Toolkit/Controllers/VLMViewController.h"

#include "Toolkit/Controllers/VLMControllerView.h"

#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cctype>
#include <string>

struct VLMViewController::Watch {
  std::vector<sigc::connection> connections;
  ~Watch() {
    for (auto& connection : connections) connection.disconnect();
  }
};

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

bool VLMViewController::system_dark_mode() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return false;
  if (settings->property_gtk_application_prefer_dark_theme().get_value()) return true;
  std::string theme = settings->property_gtk_theme_name().get_value();
  std::transform(theme.begin(), theme.end(), theme.begin(), [](unsigned char c) { return std::tolower(c); });
  return theme.size() >= 5 && (theme.ends_with("-dark") || theme.ends_with(":dark"));
}

void VLMViewController::load_view() { set_view(std::make_unique<VLMControllerView>()); }

void VLMViewController::view_did_load() {
  setup_view();
  refresh_appearance();
  appearance_watch_ = std::make_unique<Watch>();
  if (auto settings = Gtk::Settings::get_default()) {
    std::weak_ptr<VLMViewController> weak = weak_from_this();
    auto changed = [this, weak] {
      if (weak.lock()) refresh_appearance();
    };
    appearance_watch_->connections.push_back(
        settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(changed));
    appearance_watch_->connections.push_back(settings->property_gtk_theme_name().signal_changed().connect(changed));
  }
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
