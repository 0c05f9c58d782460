// What a viewer on screen asks of its surroundings in the tests: the message list it follows,
// and its services.
#pragma once

#include "Viewer/Detail/VLMDetailFullWebViewController.h"

#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nova::test {

// Stands in for the message list: the direction of its last move and its empty-inbox flag.
class StandInList : public VLMMessageViewControllerProtocol {
 public:
  OVLTableView* table_view() override { return nullptr; }
  void select_next_message() override {}
  Gtk::Widget* view() override { return nullptr; }
  bool inbox_zero() const override { return zero; }
  message_selection_direction last_message_selection_direction() const override { return direction; }

  bool zero = false;
  message_selection_direction direction = message_selection_direction::down;
};

// The viewer's services over the test's account manager and preferences, its page slides on the
// test's clock: no empty-inbox picture, no sender pictures, and nothing revealed or run.
inline VLMDetailViewerServices quiet_viewer_services(std::shared_ptr<VLMAccountManager> manager, VLMPreferenceData& preferences,
                                                     std::shared_ptr<nova::Clock> clock) {
  VLMDetailViewerServices services;
  services.account_manager = std::move(manager);
  services.preferences = &preferences;
  services.clock = std::move(clock);
  services.inbox_zero_image = [] { return std::optional<std::string>(); };
  services.reveal = [](const std::filesystem::path&) {};
  services.run = [](std::shared_ptr<VLMRunActionInfo>) {};
  services.run_action = [](VLMActionCommand) {};
  services.get_icon = [](const std::string&, const std::string&, bool, VLMIconManager::IconCompletion) {};
  return services;
}

// Puts the viewer, following `list`, in a window of its own and starts it; each page it loads is
// noted in `loads`. The window, presented.
inline std::unique_ptr<Gtk::Window> present_viewer(VLMDetailFullWebViewController& viewer,
                                                   const std::shared_ptr<VLMMessageViewControllerProtocol>& list,
                                                   std::vector<VLMDetailWKWebView*>& loads) {
  viewer.detail_delegatex = list;
  viewer.on_page_loaded = [&loads](VLMDetailWKWebView& view) { loads.push_back(&view); };
  auto window = std::make_unique<Gtk::Window>();
  window->set_default_size(800, 600);
  window->set_child(viewer.view());
  window->present();
  viewer.start();
  return window;
}

}  // namespace nova::test
