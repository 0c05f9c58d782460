// The add-account chain as the accounts pane starts it (VLMAccountManager::add_account), against
// google-fake: a fresh store, an application window keeper, and a helper that runs the chain to
// its end, answering the welcome sheet with GO.
#pragma once

#include "Accounts/Folders/VLMFolderListingFactory.h"
#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Accounts/SignIn/VLMAddAccountViewController.h"
#include "Accounts/SignIn/VLMOAuthWindowController.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "StoredAccountNetTest.h"
#include "Sync/Startup/VLMSyncInstall.h"
#include "Toolkit/Windows/VLMApplicationWindowManager.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

namespace nova::test {

// The application's keeper of window controllers; it remembers the last sign-in window.
class Windows : public VLMManageWindowControllerProtocol {
 public:
  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>& controller) override {
    if (auto sign_in = std::dynamic_pointer_cast<VLMOAuthWindowController>(controller)) last_sign_in = sign_in;
  }
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>&) override {}

  std::weak_ptr<VLMOAuthWindowController> last_sign_in;
};

class AddAccountChainNetTest : public StoredAccountNetTest {
 protected:
  void SetUp() override {
    StoredAccountNetTest::SetUp();
    ASSERT_TRUE(gtk_ready()) << "no display";
    vlm_set_application_window_manager(windows_);
    vlm_install_sync();  // the chain's folder listing, as start-up installs it
  }
  void TearDown() override {
    for (auto* dialog : toplevels<Gtk::MessageDialog>()) dialog->response(Gtk::ResponseType::DELETE_EVENT);
    nova::drain_main_queue();
    vlm_set_application_window_manager(nullptr);
    VLMFolderListingFactory::install(nullptr);
    manager_.reset();
    StoredAccountNetTest::TearDown();
  }

  struct Outcome {
    bool finished = false;
    std::optional<VLMError> error;
  };

  // Adds an account as the accounts pane does; `at_sign_in` runs once the sign-in window shows.
  // Answers the welcome sheet with GO when it comes. Returns when the chain has finished.
  Outcome add_account(const std::function<void(Gtk::Window&)>& at_sign_in = {}) {
    auto outcome = std::make_shared<Outcome>();
    manager_->add_account(std::nullopt, VLMAddAccountCreateViewController::shared(),
                          [outcome](std::optional<VLMError> error) {
                            nova::DispatchQueue::main()->async([outcome, error] {
                              outcome->error = error;
                              outcome->finished = true;
                            });
                          });
    bool signing_in = false;
    const bool done = wait_until([&] {
      if (!signing_in) {
        if (Gtk::Window* window = sign_in_window()) {
          signing_in = true;
          if (at_sign_in) at_sign_in(*window);
        }
      }
      for (const auto& controller : VLMPresenterUtility::presented_window_controllers()) {
        auto sheet = std::dynamic_pointer_cast<VLMAddAccountViewController>(controller->content_view_controller());
        if (sheet && sheet->go_button() && sheet->window() && sheet->window()->get_visible()) click(*sheet->go_button());
      }
      return outcome->finished;
    }, std::chrono::seconds(60));
    EXPECT_TRUE(done) << "the chain did not finish";
    nova::drain_main_queue();
    return *outcome;
  }

  static Gtk::Window* sign_in_window() {
    for (Gtk::Window* window : toplevel_windows()) {
      if (window->get_visible() && window->get_title() == "Gmail Login") return window;
    }
    return nullptr;
  }

  int stored_accounts() {
    return stack().perform_read([&](nova::data::Transaction& t) {
      return static_cast<int>(t.count(VLMAccount::request().where(nova::data::Key("alias") == 0 &&
                                                                    nova::data::Key("accountType") == 2)));
    });
  }

  std::string user_id_of(const std::string& mail) {
    const nlohmann::json accounts = client().control("GET", "/_fake/accounts");
    for (const auto& account : accounts.at("accounts")) {
      if (account.at("email") == mail) return account.at("userId");
    }
    return {};
  }

  std::shared_ptr<Windows> windows_ = std::make_shared<Windows>();
  ScratchFolder defaults_folder_;
  nova::UserDefaults defaults_{defaults_folder_.path() / "defaults.ini"};
  std::shared_ptr<VLMAccountManager> manager_ = std::make_shared<VLMAccountManager>(defaults_);
};

}  // namespace nova::test
