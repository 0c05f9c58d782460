// The add-account chain as a whole, as the accounts pane starts it (VLMAccountManager::add_account):
// the sign-in window against google-fake (which approves the consent page at once as the case's
// account, or shows it for the user to close), the account's profile, user information and
// picture, the stored account, and the completion steps with the welcome sheet answered by GO.
#include "AddAccountChainNetTest.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/UI/ModalRun.h"

#include <filesystem>

using namespace nova::test;
namespace fs = std::filesystem;

namespace {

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
