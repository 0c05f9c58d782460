// The add-account chain as a whole, as the accounts pane starts it (VLMAccountManager::add_account):
// the sign-in window against google-fake (which approves the consent page at once as the case's
// account, or shows it for the user to close), the account's profile, user information and
// picture, the stored account, and the completion steps with the welcome sheet answered by GO.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"
#include "Accounts/SignIn/VLMAddAccountViewController.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/ModalRun.h"
#include "StoredAccountNetTest.h"
#include "Toolkit/Windows/VLMApplicationWindowManager.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <filesystem>

using namespace nova::test;
namespace fs = std::filesystem;

namespace {

// The application's keeper of window controllers.
class Windows : public VLMManageWindowControllerProtocol {
 public:
  void window_controller_opened(const std::shared_ptr<VLMGenericWindowController>&) override {}
  void window_controller_closed(const std::shared_ptr<VLMGenericWindowController>&) override {}
};

class AddAccountChainNetTest : public StoredAccountNetTest {
 protected:
  void SetUp() override {
    StoredAccountNetTest::SetUp();
    ASSERT_TRUE(gtk_ready()) << "no display";
    vlm_set_application_window_manager(windows_);
  }
  void TearDown() override {
    for (auto* dialog : toplevels<Gtk::MessageDialog>()) dialog->response(Gtk::ResponseType::DELETE_EVENT);
    nova::drain_main_queue();
    vlm_set_application_window_manager(nullptr);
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

struct ChainCase {
  const char* name;
  std::string account;                // approved on the consent page
  std::vector<std::string> failing;   // paths that answer 500 to every call
  std::optional<std::string> stored_name;
  bool picture;
};

void PrintTo(const ChainCase& c, std::ostream* out) { *out << c.name; }

class StoredAccountChainNetTest : public AddAccountChainNetTest, public ::testing::WithParamInterface<ChainCase> {};

// What the account information lacks does not fail the chain as long as an address is found:
// no picture stores no image; a failed profile (and user information) leaves the address of
// the authorization.
TEST_P(StoredAccountChainNetTest, TheAccountIsStoredWithWhatItsInformationHolds) {
  const ChainCase& c = GetParam();
  client().control("PUT", "/_fake/consent", {{"approve_as", c.account}});
  for (const auto& path : c.failing) {
    client().control("POST", "/_fake/faults", {{"path", path}, {"status", 500}, {"count", -1}});
  }
  const Outcome outcome = add_account();
  ASSERT_TRUE(outcome.finished);
  EXPECT_FALSE(outcome.error) << outcome.error->text();
  EXPECT_EQ(toplevels<Gtk::MessageDialog>().size(), 0u);
  EXPECT_EQ(sign_in_window(), nullptr);  // closed by the chain

  stack().perform_read([&](nova::data::Transaction& t) {
    VLMAccount account = VLMAccount::fetch_one(t, VLMAccount::request().where(nova::data::Key("mail") == c.account));
    ASSERT_TRUE(account) << "no account stored under " << c.account;
    EXPECT_EQ(account.name(), c.stored_name);
    EXPECT_EQ(account.userId(), user_id_of(c.account));
    EXPECT_EQ(account.imageData().has_value(), c.picture);
    EXPECT_TRUE(account.tokenRefresh());
    const fs::path folder = VLMPathUtility::get_account_path(account);
    EXPECT_EQ(read_file(folder / "aainfo.txt"), "account: " + c.account);
    EXPECT_EQ(fs::exists(folder / "AIcon" / "icon.png"), c.picture);
  });
  EXPECT_EQ(stored_accounts(), 1);
  EXPECT_EQ(count_requests("userinfo.picture"), c.picture ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredAccountChainNetTest,
    ::testing::Values(ChainCase{"with_a_picture", alice_mail, {}, "Alice Example", true},
                      ChainCase{"no_picture_in_the_user_information", bob_mail, {}, "Bob Brown", false},
                      ChainCase{"the_profile_fails", alice_mail, {"/gmail/v1/users/me/profile"}, "Alice Example", true},
                      ChainCase{"profile_and_user_information_fail",
                                alice_mail,
                                {"/gmail/v1/users/me/profile", "/oauth2/v1/userinfo"},
                                std::nullopt,
                                false}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// The user who closes the sign-in window ends the chain with login_error.cancel: nothing is
// stored, nothing is fetched with a token, and no alert comes.
TEST_F(AddAccountChainNetTest, ClosingTheSignInWindowCancelsWithoutAnAlert) {
  bool closed = false;
  const Outcome outcome = add_account([&](Gtk::Window& window) {
    ASSERT_TRUE(nova::ui::ModalRun::is_running());
    window.close();
    closed = true;
  });
  ASSERT_TRUE(closed);
  ASSERT_TRUE(outcome.finished);
  ASSERT_TRUE(outcome.error);
  EXPECT_TRUE(outcome.error->is(login_error::cancel)) << outcome.error->text();
  EXPECT_EQ(toplevels<Gtk::MessageDialog>().size(), 0u);  // an alert would be up once the main queue ran
  EXPECT_EQ(sign_in_window(), nullptr);
  EXPECT_FALSE(nova::ui::ModalRun::is_running());
  EXPECT_EQ(stored_accounts(), 0);
  EXPECT_EQ(count_requests("oauth2.token"), 0);
  EXPECT_EQ(count_requests("gmail.users.getProfile"), 0);
  EXPECT_TRUE(!fs::exists(files()) || fs::is_empty(files()));
}

}  // namespace
