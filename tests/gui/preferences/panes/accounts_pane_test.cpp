// The Accounts pane against google-fake: which accounts it lists, adding, removing, reordering by
// a drop and switching the push notifications of an account.
#include "Composer/Send/VLMWaitingViewController.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/UI/Alert.h"
#include "Preferences/Accounts/VLMAccountsTableCellViews.h"
#include "Preferences/Accounts/VLMPrefAccountViewController.h"
#include "PanesFakeTest.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Toolkit/WidgetTables/VLMTableView.h"
#include "Toolkit/Windows/VLMApplicationWindowManager.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

using namespace nova::test;

namespace {

class AccountsPaneTest : public PanesFakeTest {
 protected:
  void SetUp() override {
    PanesFakeTest::SetUp();
    manager = std::make_shared<VLMAccountManager>(nova::UserDefaults::standard());
    vlm_set_application_window_manager(VLMPresenterUtility::window_manager());
  }
  void TearDown() override {
    vlm_set_application_window_manager(nullptr);
    accounts_pane.reset();
    PanesFakeTest::TearDown();
  }

  template <class Pane = VLMPrefAccountViewController>
  std::shared_ptr<Pane> open_pane() {
    auto made = std::make_shared<Pane>();
    made->account_manager = manager;
    accounts_pane = made;
    show(made);
    EXPECT_TRUE(wait_until([&] { return made->table_view().number_of_rows() >= 2; }));
    return made;
  }

  // A disabled account without sign-in, at the end of the order.
  std::shared_ptr<VLMAccountShadow> add_disabled_carol() {
    return stack().perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail("carol@example.com");
      account.set_accountState(static_cast<std::int16_t>(account_state::disabled));
      account.set_accountType(2);
      account.set_order(3);
      return VLMAccountShadow::make(account);
    });
  }

  // The mails of the table's rows, in row order.
  std::vector<std::string> listed_mails() {
    std::vector<std::string> mails;
    for (const auto& object : accounts_pane->objects()) {
      const auto id = std::any_cast<nova::data::ObjectId>(object);
      mails.push_back(stack().perform_read(
          [&](nova::data::Transaction& t) { return VLMAccount::cast(t.object(id)).mail().value_or(""); }));
    }
    return mails;
  }

  // The row showing the account, once the table shows it.
  VLMAccountsRowView* row_of(const std::shared_ptr<VLMAccountShadow>& shadow) {
    VLMAccountsRowView* shown = nullptr;
    wait_until([&] {
      std::vector<VLMAccountsRowView*> rows;
      collect(accounts_pane->table_view(), rows);
      for (auto* row : rows) {
        if (row->zguid == shadow->zguid && row->get_mapped()) shown = row;
      }
      return shown != nullptr;
    });
    return shown;
  }

  std::int16_t stored_push(const std::shared_ptr<VLMAccountShadow>& shadow) {
    return with_account(shadow, [](const VLMAccount& a) { return a.pushState(); });
  }
  void store_push(const std::shared_ptr<VLMAccountShadow>& shadow, push_condition state) {
    stack().perform_sync(
        [&](nova::data::Transaction& t) { shadow->account.in(t).set_pushState(static_cast<std::int16_t>(state)); });
  }

  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<VLMPrefAccountViewController> accounts_pane;
};

TEST_F(AccountsPaneTest, ListsEveryAccountButTheAliasAndTheUnifiedOneAndFollowsTheSelection) {
  add_disabled_carol();
  auto shown = open_pane();
  ASSERT_TRUE(wait_until([&] { return shown->table_view().number_of_rows() == 3; }));
  EXPECT_EQ(listed_mails(), (std::vector<std::string>{alice_mail, bob_mail, "carol@example.com"}));
  EXPECT_EQ(std::string(row_of(bob)->account_cell->name_field->get_text()), bob_mail);

  EXPECT_FALSE(shown->btn_del->get_sensitive());
  EXPECT_FALSE(shown->btn_edit->get_sensitive());
  shown->remove_account();  // nothing selected: nothing happens
  shown->edit_account();
  EXPECT_EQ(shown->waiting_controller, nullptr);
  EXPECT_EQ(shown->detail_controller, nullptr);

  shown->table_view().select_row(1);
  EXPECT_TRUE(shown->btn_del->get_sensitive());
  EXPECT_TRUE(shown->btn_edit->get_sensitive());
  shown->table_view().deselect_all();
  EXPECT_FALSE(shown->btn_del->get_sensitive());
}

TEST_F(AccountsPaneTest, AddingOpensTheSignInAndItsEndAlwaysPostsTheAccountsChange) {
  auto shown = open_pane();
  click(*shown->btn_add);
  Gtk::Window* sign_in = nullptr;
  ASSERT_TRUE(wait_until([&] {
    for (Gtk::Window* w : toplevel_windows()) {
      if (w->get_title() == "Gmail Login" && w->get_visible()) sign_in = w;
    }
    return sign_in != nullptr;
  }));
  sign_in->close();
  ASSERT_TRUE(wait_until([&] { return ordigno_posts.load() == 1; }));
  spin_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(alerts.empty()) << alerts.front();

  // An account already present: its error is shown, and the change is posted all the same.
  client().control("PUT", "/_fake/consent", {{"approve_as", bob_mail}});
  click(*shown->btn_add);
  ASSERT_TRUE(wait_until([&] { return ordigno_posts.load() == 2 && alerts.size() == 1; }));
  EXPECT_NE(alerts.front().find("already"), std::string::npos) << alerts.front();
}

TEST_F(AccountsPaneTest, RemovingShowsTheWaitingSheetASecondLaterAndLogsTheRemoval) {
  auto clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock scoped(clock);
  auto shown = open_pane();
  shown->table_view().select_row(1);
  click(*shown->btn_del);
  auto waiting = shown->waiting_controller;
  ASSERT_NE(waiting, nullptr);
  spin_for(std::chrono::milliseconds(20));
  EXPECT_EQ(waiting->window(), nullptr) << "not before a second has passed";
  clock->advance(std::chrono::seconds(1));
  // Shown once the second has passed. A removal that ended within that second is dismissed a
  // second after it ended, which on this unmoving clock is the same moment: the sheet may be
  // gone again by the time the test looks, but it has been presented (its view was made).
  ASSERT_TRUE(wait_until([&] { return waiting->is_view_loaded(); }));
  EXPECT_EQ(std::string(waiting->label()->get_text()), "Removing...");

  ASSERT_TRUE(wait_until([&] { return ordigno_posts.load() == 1; }));
  EXPECT_FALSE(with_account(bob, [](const VLMAccount& a) { return static_cast<bool>(a); }));
  ASSERT_TRUE(wait_until([&] { return shown->table_view().number_of_rows() == 1; }));
  EXPECT_EQ(listed_mails(), std::vector<std::string>{alice_mail});
  // The sheet goes a second after the removal ended; only then is the removal logged.
  ASSERT_TRUE(wait_until([&] {
    clock->advance(std::chrono::milliseconds(100));
    return waiting->window() == nullptr || !waiting->window()->get_visible();
  }));
  EXPECT_TRUE(event_logged("pref_remove_account"));
  EXPECT_TRUE(alerts.empty());
}

TEST_F(AccountsPaneTest, DraggingTheFirstBelowTheLastStoresTheNewOrder) {
  auto carol = add_disabled_carol();
  auto shown = open_pane();
  ASSERT_TRUE(wait_until([&] { return shown->table_view().number_of_rows() == 3; }));
  EXPECT_FALSE(shown->accept_drop("no-such-zguid", 3));
  EXPECT_EQ(ordigno_posts.load(), 0);

  ASSERT_TRUE(shown->accept_drop(alice->zguid, 3));
  ASSERT_TRUE(wait_until([&] { return listed_mails().front() == bob_mail; }));
  EXPECT_EQ(listed_mails(), (std::vector<std::string>{bob_mail, "carol@example.com", alice_mail}));
  auto order = [&](const std::shared_ptr<VLMAccountShadow>& s) {
    return with_account(s, [](const VLMAccount& a) { return a.order(); });
  };
  EXPECT_EQ(order(bob), 0);
  EXPECT_EQ(order(carol), 1);
  EXPECT_EQ(order(alice), 2);
  EXPECT_TRUE(wait_until([&] { return ordigno_posts.load() == 1; }));
  // The table follows: its first row shows Bob now.
  const auto top = [&](const std::shared_ptr<VLMAccountShadow>& s) {
    graphene_rect_t bounds;
    VLMAccountsRowView* row = row_of(s);
    if (!row || !gtk_widget_compute_bounds(GTK_WIDGET(row->gobj()), GTK_WIDGET(shown->table_view().gobj()), &bounds)) return -1.0f;
    return bounds.origin.y;
  };
  EXPECT_TRUE(wait_until([&] { return top(bob) >= 0 && top(bob) < top(carol) && top(carol) < top(alice); }));
}

TEST_F(AccountsPaneTest, TheNotificationsBoxStoresWhatItShows) {
  auto shown = open_pane();
  store_push(bob, push_condition::p_add);
  ASSERT_TRUE(wait_until([&] { return row_of(bob)->noty_cell->noty_btn->get_active(); }));

  row_of(bob)->noty_cell->noty_btn->set_active(false);
  ASSERT_TRUE(wait_until([&] { return stored_push(bob) == static_cast<std::int16_t>(push_condition::p_none); }));
  row_of(bob)->noty_cell->noty_btn->set_active(true);
  ASSERT_TRUE(wait_until([&] { return stored_push(bob) == static_cast<std::int16_t>(push_condition::p_add); }));

  // Any stored state but p_none shows on.
  store_push(alice, push_condition::p_remove);
  EXPECT_TRUE(wait_until([&] { return row_of(alice)->noty_cell->noty_btn->get_active(); }));
  store_push(alice, push_condition::p_none);
  EXPECT_TRUE(wait_until([&] { return !row_of(alice)->noty_cell->noty_btn->get_active(); }));
  EXPECT_TRUE(alerts.empty());
}

class FailingPushPane : public VLMPrefAccountViewController {
 public:
  void push_account(std::shared_ptr<VLMAccountShadow>, VLMAccountManager::Completion completion) override {
    completion(VLMError(data_error::generic_error));
  }
};

TEST_F(AccountsPaneTest, AFailingPushStepShowsItsErrorAndPutsTheBoxBack) {
  store_push(bob, push_condition::p_add);
  auto shown = open_pane<FailingPushPane>();
  ASSERT_TRUE(wait_until([&] { return row_of(bob)->noty_cell->noty_btn->get_active(); }));
  row_of(bob)->noty_cell->noty_btn->set_active(false);
  ASSERT_TRUE(wait_until([&] { return alerts.size() == 1; }));
  EXPECT_TRUE(wait_until([&] { return row_of(bob)->noty_cell->noty_btn->get_active(); }));
  EXPECT_EQ(stored_push(bob), static_cast<std::int16_t>(push_condition::p_add));
}

}  // namespace
