/*
 * Runs the operations that remove, enable, disable, reorder and update accounts against a real
 * store, and checks what they leave in the store, on disk, in the Google service tables and in the
 * manager's selection. Most tests set up accounts through the fixture, run one operation to its
 * end with run() and read the result back in a new transaction. The unified account "all" exists
 * from SetUp on, and many expectations follow its state: shown with two or more enabled accounts,
 * hidden with one. The last test goes through the manager's own methods instead, to check that
 * queued changes keep their order.
 */
#include "AccountsFixture.h"

#include "Accounts/Google/VLMGoogleServiceTables.h"
#include "Accounts/Lifecycle/VLMAccountDataOperations.h"
#include "Accounts/Lifecycle/VLMEnableAccountOperation.h"
#include "Accounts/Lifecycle/VLMRemoveAccountOperation.h"
#include "Accounts/Unified/VLMAllAccountCreateOperation.h"
#include "Accounts/Startup/VLMAllAccountManagerVisiblityOperation.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

#include <filesystem>
#include <future>
#include <mutex>
#include <set>

namespace fs = std::filesystem;
using Rows = std::vector<std::tuple<std::string, int, int>>;

namespace {

class AccountLifecycleTest : public AccountsFixture {
 protected:
  void SetUp() override {
    AccountsFixture::SetUp();
    // Creates the unified account "all" with its 13 folders. It accounts for the first row in the
    // expected lists and for part of the folder count.
    run(std::make_shared<VLMAllAccountCreateOperation>());
  }

  // An empty result means success, so EXPECT_FALSE(remove(x)) checks that the removal worked. The
  // operation gets the manager because removing the selected account also has to move the
  // manager's selection.
  std::optional<VLMError> remove(const VLMAccountRef& account) {
    auto op = std::make_shared<VLMRemoveAccountOperation>();
    op->account = account;
    op->xaccount_protocol = manager;
    run(op);
    return op->error();
  }
  // The state is passed on as it is, so a test can also run the operation without one.
  std::optional<VLMError> enable(const VLMAccountRef& account, std::optional<account_state> state) {
    auto op = std::make_shared<VLMEnableAccountOperation>();
    op->account = account;
    op->account_statex = state;
    op->xaccount_protocol = manager;
    run(op);
    return op->error();
  }
  int state_of(const VLMAccountRef& account) {
    return stack->perform_read([&](nova::data::Transaction& t) { return account.in(t).accountState(); });
  }

  // An account with a thread, a message with an attachment in its inbox and the files of both.
  VLMAccountRef add_account_with_mail(const std::string& mail, int order) {
    const VLMAccountRef account = add_account(mail, order);
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount owner = account.in(t);
      VLMThread thread = VLMThread::create(t);
      thread.set_account(owner);
      VLMMessage message = VLMMessage::create(t);
      message.set_account(owner);
      message.set_thread(thread);
      // Needs the Inbox that add_account() makes by default.
      message.add_to_folders(VLMAccountUtility::folder_of_type(owner, static_cast<std::int16_t>(folder_type::inbox)));
      VLMAttachment attachment = VLMAttachment::create(t);
      attachment.set_message(message);
      VLMPathUtility::get_message_path(message, true);
      VLMSignature signature = VLMSignature::create(t);
      signature.set_account(owner);
    });
    return account;
  }
};

// Both accounts get the same set of data, so a count of 1 afterwards means that one set went and
// the other stayed. A removal that took too much would give 0, one that took too little 2.
TEST_F(AccountLifecycleTest, RemovingAnAccountLeavesNoneOfItsDataOrFiles) {
  const VLMAccountRef keep = add_account_with_mail("keep@example.com", 0);
  const VLMAccountRef gone = add_account_with_mail("gone@example.com", 1);
  add_alias(gone, "gone-alias@example.com");
  // Read before the removal: afterwards gone.in(t) yields no account to ask for its path.
  const fs::path gone_folder = stack->perform_read([&](nova::data::Transaction& t) { return VLMPathUtility::get_account_path(gone.in(t)); });
  ASSERT_TRUE(fs::is_directory(gone_folder));

  EXPECT_FALSE(remove(gone));
  // Lets store work that is still queued finish before files and rows are checked.
  stack->drain();
  EXPECT_FALSE(fs::exists(gone_folder));
  stack->perform_read([&](nova::data::Transaction& t) {
    EXPECT_FALSE(gone.in(t));
    EXPECT_TRUE(keep.in(t));
    // What is left belongs to the kept account (and the unified account's 13 folders).
    EXPECT_EQ(t.count(VLMThread::request()), 1u);
    EXPECT_EQ(t.count(VLMMessage::request()), 1u);
    EXPECT_EQ(t.count(VLMAttachment::request()), 1u);
    EXPECT_EQ(t.count(VLMSignature::request()), 1u);
    EXPECT_EQ(t.count(VLMAlias::request()), 0u);
    // The 13 folders of the unified account plus the kept account's Inbox.
    EXPECT_EQ(t.count(VLMFolder::request()), 14u);
  });
}

TEST_F(AccountLifecycleTest, RemovingAnAccountDropsItsGoogleServices) {
  const VLMAccountRef gone = add_account("gone@example.com", 0);
  add_account("kept@example.com", 1);
  // Copies the keys out on the table's queue and waits for them. A null dictionary counts as an
  // empty set.
  auto entries = [](query_service_mode mode) {
    std::promise<std::set<std::string>> keys;
    VLMGoogleServiceTables::table(mode)->perform([&](VLMGoogleServiceTables::Table::map_type* dict) {
      std::set<std::string> found;
      if (dict) {
        for (const auto& [mail, entry] : *dict) found.insert(mail);
      }
      keys.set_value(found);
    });
    return keys.get_future().get();
  };
  for (auto mode : {query_service_mode::service_gmail, query_service_mode::service_calendar}) {
    // The entries hold no services, since only their keys are checked. The call doesn't wait, but
    // the queue runs its blocks in order, so the entries are there before any block that the
    // removal adds later.
    VLMGoogleServiceTables::table(mode)->perform([](VLMGoogleServiceTables::Table::map_type* dict) {
      (*dict)["gone@example.com"] = {};
      (*dict)["kept@example.com"] = {};
    });
  }
  EXPECT_FALSE(remove(gone));
  for (auto mode : {query_service_mode::service_gmail, query_service_mode::service_calendar}) {
    EXPECT_EQ(entries(mode), (std::set<std::string>{"kept@example.com"}));
    // The tables outlive the test, so the remaining entry is cleared. The block captures nothing
    // and may run after the test has returned.
    VLMGoogleServiceTables::table(mode)->perform([](VLMGoogleServiceTables::Table::map_type* dict) { dict->clear(); });
  }
}

TEST_F(AccountLifecycleTest, RemovalDecidesTheUnifiedAccountsVisibility) {
  const VLMAccountRef a = add_account("a@example.com", 0);
  add_account("b@example.com", 1);
  const VLMAccountRef c = add_account("c@example.com", 2);
  // Brings the unified account's state in line with the three accounts before the first removal.
  run(std::make_shared<VLMAllAccountManagerVisiblityOperation>());
  EXPECT_FALSE(remove(c));  // one of three: still shown
  EXPECT_EQ(account_rows(), (Rows{{"all", -1, 1}, {"a@example.com", 0, 1}, {"b@example.com", 1, 1}}));
  EXPECT_FALSE(remove(a));  // one of two: hidden, and b renumbered to 0
  EXPECT_EQ(account_rows(), (Rows{{"all", -1, 0}, {"b@example.com", 0, 1}}));
}

// The selected folder has to move too: b's Inbox goes with b, and the selection ends on a and a's
// own Inbox.
TEST_F(AccountLifecycleTest, RemovingTheSelectedAccountMovesTheSelection) {
  const VLMAccountRef a = add_account("a@example.com", 0);
  const VLMAccountRef b = add_account("b@example.com", 1);
  manager->select_account(b, false);
  EXPECT_FALSE(remove(b));
  EXPECT_EQ(manager->my_selected_account.id(), a.id());
  EXPECT_EQ(manager->my_selected_folder.id(), inbox_of(a).id());
}

// The missing account is reported, but the error must not cut off the steps after it: the gaps in
// the orders 4 and 7 are still closed to 0 and 1.
TEST_F(AccountLifecycleTest, ARemovalWithoutAccountFailsButStillRenumbers) {
  add_account("a@example.com", 4);
  add_account("b@example.com", 7);
  const std::optional<VLMError> error = remove(VLMAccountRef());
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, VLMError(data_error::missing_account));
  EXPECT_EQ(account_rows(), (Rows{{"all", -1, 1}, {"a@example.com", 0, 1}, {"b@example.com", 1, 1}}));
}

TEST_F(AccountLifecycleTest, DisablingAnAccountTakesItsAliasesAlong) {
  const VLMAccountRef a = add_account("a@example.com", 0);
  add_account("b@example.com", 1);
  const VLMAccountRef alias = add_alias(a, "alias@example.com");
  run(std::make_shared<VLMAllAccountManagerVisiblityOperation>());

  // With a disabled only b is left enabled, so the unified account is hidden. The disabled account
  // keeps its row and its order 0; unlike a removal, nothing is renumbered. Enabling it again
  // reverses all three changes.
  EXPECT_FALSE(enable(a, account_state::disabled));
  EXPECT_EQ(state_of(a), 0);
  EXPECT_EQ(state_of(alias), 0);
  EXPECT_EQ(account_rows(), (Rows{{"all", -1, 0}, {"a@example.com", 0, 0}, {"b@example.com", 1, 1}}));

  EXPECT_FALSE(enable(a, account_state::enabled));
  EXPECT_EQ(state_of(alias), 1);
  EXPECT_EQ(account_rows(), (Rows{{"all", -1, 1}, {"a@example.com", 0, 1}, {"b@example.com", 1, 1}}));
}

TEST_F(AccountLifecycleTest, AnEnableWithoutStateChangesNothing) {
  const VLMAccountRef a = add_account("a@example.com", 0);
  // Settles the unified account's state first, so that the rows noted next can only differ if the
  // failed operation changed something.
  run(std::make_shared<VLMAllAccountManagerVisiblityOperation>());
  const Rows before = account_rows();
  const std::optional<VLMError> error = enable(a, std::nullopt);
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, VLMError(data_error::missing_account_state));
  EXPECT_EQ(account_rows(), before);
}

TEST_F(AccountLifecycleTest, ReorderingStoresTheListsOrderAndKeepsTheUnifiedAccountFirst) {
  const VLMAccountRef a = add_account("a@example.com", 0);
  const VLMAccountRef b = add_account("b@example.com", 1);
  const VLMAccountRef c = add_account("c@example.com", 2);
  auto reorder = std::make_shared<VLMReorderAccountDataOperation>();
  // The position in this list becomes the order: c gets 0, a gets 1, b gets 2. The unified account
  // isn't in the list and keeps -1.
  reorder->accounts = std::vector<VLMAccountRef>{c, a, b};
  run(reorder);
  EXPECT_EQ(account_rows(), (Rows{{"all", -1, 1}, {"c@example.com", 0, 1}, {"a@example.com", 1, 1}, {"b@example.com", 2, 1}}));
}

TEST_F(AccountLifecycleTest, UpdatesChangeOnlyWhatTheyCarry) {
  const VLMAccountRef a = add_account("a@example.com", 0);
  stack->perform_sync([&](nova::data::Transaction& t) {
    a.in(t).set_name(std::string("Old"));
    a.in(t).set_imageData(nova::data::Bytes{1, 2, 3});
  });
  // A name of nullopt or a null image means "leave as it is". That differs from an empty string,
  // which is a value and gets stored.
  auto update = [&](std::optional<std::string> name, std::shared_ptr<const VLMImage> image) {
    auto bag = std::make_shared<VLMAccountDetailUpdate>();
    bag->account = a;
    bag->name = std::move(name);
    bag->image = std::move(image);
    auto op = std::make_shared<VLMUpdateAccountDataOperation>();
    op->bag = bag;
    run(op);
    return op->error();
  };
  auto read = [&] {
    return stack->perform_read([&](nova::data::Transaction& t) {
      return std::make_pair(a.in(t).name().value_or("-"), a.in(t).imageData().value_or(nova::data::Bytes{}));
    });
  };

  EXPECT_FALSE(update(std::string("New"), nullptr));
  EXPECT_EQ(read(), std::make_pair(std::string("New"), nova::data::Bytes{1, 2, 3}));

  auto red = std::make_shared<VLMImage>();
  red->width = red->height = 2;
  // 2 by 2 pixels of four bytes make 16. The loop sets bytes 0 and 3 of each pixel, red and alpha,
  // which gives opaque red.
  red->pixels.assign(16, 0);
  for (int i = 0; i < 4; ++i) red->pixels[i * 4] = red->pixels[i * 4 + 3] = 255;
  EXPECT_FALSE(update(std::nullopt, red));
  const auto [name, png] = read();
  EXPECT_EQ(name, "New");
  ASSERT_GT(png.size(), 8u);
  // A PNG file starts with an eight-byte signature whose second to fourth bytes are the letters
  // PNG. The format is lossless, so the decoded pixels can be compared exactly below.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
  auto decoded = VLMImage::decode(png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, red->pixels);

  EXPECT_FALSE(update(std::string(""), nullptr));  // an empty name is stored too
  EXPECT_EQ(read().first, "");
}

TEST_F(AccountLifecycleTest, ANewPictureIsDrawnAgainOnTheNextRequest) {
  const VLMAccountRef a = add_account("a@example.com", 0);
  auto picture = [&](uint8_t red) {
    auto image = std::make_shared<VLMImage>();
    image->width = image->height = 1;
    image->pixels = {red, 0, 0, 255};
    return image;
  };
  // Gives the first byte of the image, or -1 when there is none, a value that no byte can have.
  auto shown_red = [&] {
    return stack->perform_read([&](nova::data::Transaction& t) {
      auto image = VLMAccountUtility::account_image(a.in(t));
      return image ? int(image->pixels[0]) : -1;
    });
  };
  // Both rounds change the same account. The first request for the picture could leave a drawn
  // image behind; if the second update didn't discard it, the second round would still read 10
  // instead of 200.
  for (uint8_t red : {uint8_t(10), uint8_t(200)}) {
    auto bag = std::make_shared<VLMAccountDetailUpdate>();
    bag->account = a;
    bag->image = picture(red);
    auto op = std::make_shared<VLMUpdateAccountDataOperation>();
    op->bag = bag;
    run(op);
    EXPECT_EQ(shown_red(), red);
  }
}

TEST_F(AccountLifecycleTest, UpdatesOfMissingAccountsFail) {
  // No bag is set, so the operation has no account to work on and must report that instead of
  // touching the store.
  auto op = std::make_shared<VLMUpdateAccountDataOperation>();
  run(op);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(*op->error(), VLMError(data_error::missing_account));
}

// Four changes are queued without waiting between them. The callbacks must arrive in the order of
// the calls, and the two failures must not stop what is queued behind them.
TEST_F(AccountLifecycleTest, QueuedAccountChangesRunInOrderAlsoAfterAFailure) {
  add_account("a@example.com", 0);
  const VLMAccountRef b = add_account("b@example.com", 1);
  std::mutex mutex;
  std::vector<std::string> finished;
  auto note = [&](const char* name) {
    // name is captured by value because it is a parameter of note(), which has returned by the
    // time the callback runs. The mutex and the list belong to the test and are captured by
    // reference.
    return [&, name](std::optional<VLMError> error) {
      std::lock_guard lock(mutex);
      finished.push_back(std::string(name) + (error ? " failed" : " ok"));
    };
  };
  manager->enable_account(VLMAccountRef(), account_state::enabled, note("enable"));  // fails: no account
  manager->remove_account(b, note("remove"));
  manager->update_account(nullptr, note("update"));  // fails: no bag
  manager->push_account(nullptr, note("push"));
  // Waits for all four callbacks, since each writes to locals of this test. The predicate takes
  // the same lock as the callbacks, so it doesn't read the list while one of them is adding to it.
  ASSERT_TRUE(nova::run_main_until([&] {
    std::lock_guard lock(mutex);
    return finished.size() == 4;
  }));
  EXPECT_EQ(finished, (std::vector<std::string>{"enable failed", "remove ok", "update failed", "push ok"}));
  // Removing b leaves a single enabled account, which hides the unified one. The failed enable and
  // update left a as it was.
  EXPECT_EQ(account_rows(), (Rows{{"all", -1, 0}, {"a@example.com", 0, 1}}));
}

}  // namespace
