// What every test of real composer windows sets up around them: the text editor pane (each one
// kept for the test to type into), the composers' render folder in the test's scratch space, no
// remembered window frame, the network the reachability reads and where the composers' draft
// actions go. Tear-down puts each hook back; closing every window first is the test's own step,
// as what it waits for after the saves differs.
#pragma once

#include "ComposerTestPane.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Toolkit/Windows/VLMWindowState.h"
#include "guisupport/GuiTest.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ComposerHarness {
 public:
  using Composer = std::shared_ptr<VLMComposerViewController>;

  std::vector<std::shared_ptr<ComposerTestPane>> panes;

  void set_up(const std::filesystem::path& render_folder, std::shared_ptr<nova::NetworkMonitor> network,
              VLMComposerViewController::ActionRunner runner) {
    saved_render_folder_ = VLMConfig::shared().app_html_composer_path;
    VLMConfig::shared().app_html_composer_path = render_folder.string();
    nova::UserDefaults::standard().remove(VLMComposerMacManager::composer_frame_key);
    nova::UserDefaults::standard().remove(VLMWindowState::maximized_key(VLMComposerMacManager::composer_frame_key));
    VLMReachability::shared().set_manager(std::move(network));
    VLMComposerEditorPane::install_factory([this] {
      auto pane = std::make_shared<ComposerTestPane>();
      panes.push_back(pane);
      return pane;
    });
    VLMComposerViewController::set_action_runner(std::move(runner));
  }

  void tear_down() {
    panes.clear();
    nova::drain_main_queue();
    VLMComposerViewController::set_action_runner(nullptr);
    VLMComposerEditorPane::install_factory(nullptr);
    VLMReachability::shared().set_manager(nullptr);
    VLMConfig::shared().app_html_composer_path = saved_render_folder_;
  }

  // Closes every window of the manager's without asking and waits until none is left and no
  // composer save is on its way.
  static bool close_all(VLMComposerMacManager& manager) {
    for (const auto& controller : manager.composers()) {
      if (auto* window = dynamic_cast<VLMComposerWindow*>(controller->window())) window->close_now(true);
    }
    return nova::test::wait_until(
        [&] { return manager.composers().empty() && VLMComposerViewController::pending_saves() == 0; });
  }

  // Waits for a composer of the manager's, not among `seen`, with its message bound and its
  // window shown, while the manager holds more than `more_than` windows; adds it to `seen`.
  static Composer wait_for_new(VLMComposerMacManager& manager, std::vector<Composer>& seen, std::size_t more_than = 0) {
    Composer found;
    nova::test::wait_until([&] {
      for (const auto& composer : manager.composer_view_controllers()) {
        if (composer->composer_message() && composer->window() && composer->window()->get_mapped() &&
            manager.composers().size() > more_than && std::find(seen.begin(), seen.end(), composer) == seen.end()) {
          found = composer;
        }
      }
      return found != nullptr;
    });
    if (found) seen.push_back(found);
    return found;
  }

  static ComposerTestPane& pane_of(const Composer& composer) {
    return dynamic_cast<ComposerTestPane&>(*composer->editor_view_controller());
  }

  // The editor reports a change, as the page does after each keystroke.
  static void edit(const Composer& composer, const std::string& words) {
    pane_of(composer).type(words);
    pane_of(composer).sync_html([] {});
    nova::drain_main_queue();
  }

 private:
  std::optional<std::string> saved_render_folder_;
};

// The composers' draft actions run on an action manager of the test's own, each counted when
// it starts and once its block has run.
template <class ManagerPointer>
class CountedComposerActions {
 public:
  explicit CountedComposerActions(ManagerPointer& manager) : manager_(manager) {}

  std::atomic<int> started{0}, finished{0};

  VLMComposerViewController::ActionRunner runner() {
    return [this](VLMActionCommand command) {
      ++started;
      auto block = std::move(command.block);
      command.block = [this, block](const std::optional<VLMError>& error) {
        if (block) block(error);
        ++finished;
      };
      manager_->run_action(std::move(command));
    };
  }

  // Every composer save committed and every draft action it started answered.
  bool done() {
    const bool all = nova::test::wait_until([&] {
      return VLMComposerViewController::pending_saves() == 0 && finished.load() == started.load() && manager_->acting() == 0;
    });
    nova::drain_main_queue();
    return all;
  }

 private:
  ManagerPointer& manager_;
};
