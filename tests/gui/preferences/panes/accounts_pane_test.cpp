// The Accounts pane against google-fake: its table of columns, which accounts it lists, adding,
// removing, reordering by a drop and switching the push notifications of an account, with what
// that does to the notifications of the account's new mail.
#include "Composer/Send/VLMWaitingViewController.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/UI/Alert.h"
#include "Preferences/Accounts/VLMAccountsTableCellViews.h"
#include "Preferences/Accounts/VLMPrefAccountViewController.h"
#include "PanesFakeTest.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/ListSync/VLMListSyncThreadAddMessagesOperation.h"
#include "Sync/Messages/VLMNewMailSink.h"
#include "Sync/Notifications/VLMNotificationCenterUtility.h"
#include "Toolkit/WidgetTables/VLMColumnTableView.h"
#include "guisupport/XInput.h"
#include "support/RecordingUserNotifier.h"
#include "Toolkit/Windows/VLMApplicationWindowManager.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "Preferences/Accounts/VLMPrefAccountDetailViewController.h"

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <gtkmm/settings.h>

#include <mutex>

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
    EXPECT_TRUE(wait_until([&] { return made->column_view().number_of_rows() >= 2; }));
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

  // The cell of that kind showing the account, once the table shows it.
  template <class Cell>
  Cell* cell_of(const std::shared_ptr<VLMAccountShadow>& shadow) {
    Cell* shown = nullptr;
    wait_until([&] {
      std::vector<Cell*> cells;
      collect(accounts_pane->column_view(), cells);
      for (auto* cell : cells) {
        const auto* id = std::any_cast<nova::data::ObjectId>(&cell->object_value);
        if (id && *id == shadow->account.id() && cell->get_mapped()) shown = cell;
      }
      return shown != nullptr;
    });
    return shown;
  }
  Gtk::CheckButton* box_of(const std::shared_ptr<VLMAccountShadow>& shadow) {
    auto* cell = cell_of<VLMAccountsNotificationsTableCellView>(shadow);
    return cell ? cell->noty_btn : nullptr;
  }
  // The top of the account's row in the table, or -1 while it is not shown.
  float top_of(const std::shared_ptr<VLMAccountShadow>& shadow) {
    graphene_rect_t bounds;
    auto* cell = cell_of<VLMAccountsTableCellView>(shadow);
    if (!cell || !gtk_widget_compute_bounds(GTK_WIDGET(cell->gobj()), GTK_WIDGET(accounts_pane->column_view().gobj()), &bounds)) {
      return -1.0f;
    }
    return bounds.origin.y;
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
  ASSERT_TRUE(wait_until([&] { return shown->column_view().number_of_rows() == 3; }));
  EXPECT_EQ(listed_mails(), (std::vector<std::string>{alice_mail, bob_mail, "carol@example.com"}));
  EXPECT_EQ(std::string(cell_of<VLMAccountsTableCellView>(bob)->name_field->get_text()), bob_mail);

  EXPECT_FALSE(shown->btn_del->get_sensitive());
  EXPECT_FALSE(shown->btn_edit->get_sensitive());
  shown->remove_account();  // nothing selected: nothing happens
  shown->edit_account();
  EXPECT_EQ(shown->waiting_controller, nullptr);
  EXPECT_EQ(shown->detail_controller, nullptr);

  shown->column_view().select_row(1);
  EXPECT_TRUE(shown->btn_del->get_sensitive());
  EXPECT_TRUE(shown->btn_edit->get_sensitive());
  shown->column_view().deselect_all();
  EXPECT_FALSE(shown->btn_del->get_sensitive());
}

TEST_F(AccountsPaneTest, ADoubleClickOnARowOpensTheDetailSheetOfItsAccount) {
  auto shown = open_pane();
  ASSERT_TRUE(wait_until([&] { return top_of(bob) > 0; }));
  // A long double-click time, so that a busy machine still sees the two clicks as one double
  // click.
  auto settings = Gtk::Settings::get_default();
  const int double_click_time = settings->property_gtk_double_click_time();
  settings->property_gtk_double_click_time() = 5000;
  ASSERT_TRUE(click_at(shown->column_view(), 200, top_of(bob) + 20, 1, 2));
  ASSERT_TRUE(wait_until([&] { return shown->detail_controller != nullptr; }));
  settings->property_gtk_double_click_time() = double_click_time;
  ASSERT_TRUE(shown->detail_controller->account);
  EXPECT_EQ(shown->detail_controller->account->id(), bob->account.id());
  EXPECT_TRUE(wait_until([&] { return shown->detail_controller->window() && shown->detail_controller->window()->get_visible(); }));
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
  shown->column_view().select_row(1);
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
  ASSERT_TRUE(wait_until([&] { return shown->column_view().number_of_rows() == 1; }));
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
  ASSERT_TRUE(wait_until([&] { return shown->column_view().number_of_rows() == 3; }));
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
  EXPECT_TRUE(wait_until([&] { return top_of(bob) >= 0 && top_of(bob) < top_of(carol) && top_of(carol) < top_of(alice); }));
}

TEST_F(AccountsPaneTest, TheNotificationsBoxStoresWhatItShows) {
  auto shown = open_pane();
  store_push(bob, push_condition::p_add);
  ASSERT_TRUE(wait_until([&] { return box_of(bob)->get_active(); }));

  box_of(bob)->set_active(false);
  ASSERT_TRUE(wait_until([&] { return stored_push(bob) == static_cast<std::int16_t>(push_condition::p_none); }));
  box_of(bob)->set_active(true);
  ASSERT_TRUE(wait_until([&] { return stored_push(bob) == static_cast<std::int16_t>(push_condition::p_add); }));

  // Any stored state but p_none shows on.
  store_push(alice, push_condition::p_remove);
  EXPECT_TRUE(wait_until([&] { return box_of(alice)->get_active(); }));
  store_push(alice, push_condition::p_none);
  EXPECT_TRUE(wait_until([&] { return !box_of(alice)->get_active(); }));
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
  ASSERT_TRUE(wait_until([&] { return box_of(bob)->get_active(); }));
  box_of(bob)->set_active(false);
  ASSERT_TRUE(wait_until([&] { return alerts.size() == 1; }));
  EXPECT_TRUE(wait_until([&] { return box_of(bob)->get_active(); }));
  EXPECT_EQ(stored_push(bob), static_cast<std::int16_t>(push_condition::p_add));
}

TEST_F(AccountsPaneTest, TheTableHasTheImageAccountAndNotificationsColumnsAndFortyPointRows) {
  auto shown = open_pane();
  VLMColumnTableView& table = shown->column_view();
  auto columns = table.get_columns();
  ASSERT_EQ(columns->get_n_items(), 3u);
  const struct {
    const char* title;
    int fixed_width;
    bool expands;
  } expected[] = {{"", 52, false}, {"Account", -1, true}, {"Notifications", 80, false}};
  for (guint i = 0; i < 3; ++i) {
    auto column = std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(columns->get_object(i));
    ASSERT_TRUE(column);
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(std::string(column->get_title()), expected[i].title);
    EXPECT_EQ(column->get_fixed_width(), expected[i].fixed_width);
    EXPECT_EQ(column->get_expand(), expected[i].expands);
    EXPECT_FALSE(column->get_resizable());
  }
  EXPECT_FALSE(table.get_reorderable());

  // Each column's cell, named after the pane and its column, shows its part of the row.
  auto* image = cell_of<VLMAccountsImageTableCellView>(bob);
  auto* account = cell_of<VLMAccountsTableCellView>(bob);
  auto* box = cell_of<VLMAccountsNotificationsTableCellView>(bob);
  ASSERT_TRUE(image && account && box);
  EXPECT_EQ(image->get_name(), "VLMPrefAccountViewController_Image");
  EXPECT_EQ(account->get_name(), "VLMPrefAccountViewController_Account");
  EXPECT_EQ(box->get_name(), "VLMPrefAccountViewController_Notifications");
  EXPECT_EQ(std::string(account->name_field->get_text()), bob_mail);
  EXPECT_TRUE(wait_until([&] { return image->get_width() == 52 && box->get_width() == 80; }));
  EXPECT_EQ(account->get_height(), 40);
  EXPECT_GT(top_of(bob), top_of(alice));
  EXPECT_TRUE(save_png_when_drawn(*window, artifact("accounts.png"), 0.05));
}

TEST_F(AccountsPaneTest, AWholeReloadKeepsTheSelectedAccountAtItsNewRow) {
  auto shown = open_pane();
  ASSERT_EQ(listed_mails(), (std::vector<std::string>{alice_mail, bob_mail}));
  shown->column_view().select_row(1);
  ASSERT_TRUE(shown->accept_drop(alice->zguid, 2));
  ASSERT_TRUE(wait_until([&] { return listed_mails().front() == bob_mail && top_of(bob) < top_of(alice); }));
  EXPECT_EQ(shown->column_view().selected_row(), 0u);
  EXPECT_TRUE(shown->btn_edit->get_sensitive());
  // A stored change of the selected account reloads the table too; the account stays selected.
  store_push(bob, push_condition::p_none);
  ASSERT_TRUE(wait_until([&] { return box_of(bob) && !box_of(bob)->get_active(); }));
  EXPECT_EQ(shown->column_view().selected_row(), 0u);
}

TEST_F(AccountsPaneTest, ADropLandsBetweenRowsOrIsRefusedOntoARowOrTheColumnTitles) {
  using drop = VLMPrefAccountViewController::drop_operation;
  // Within a 40-point row 1: the quarter nearest either edge is between rows, the rest onto it.
  const struct {
    double within;
    std::size_t row;
    drop operation;
  } cases[] = {{0, 1, drop::above}, {9.9, 1, drop::above}, {10, 1, drop::on}, {29.9, 1, drop::on}, {30, 2, drop::above}, {39.9, 2, drop::above}};
  for (const auto& c : cases) {
    EXPECT_EQ(VLMPrefAccountViewController::drop_position(c.within, 40, 1), std::make_pair(c.row, c.operation)) << c.within;
  }
  EXPECT_TRUE(VLMPrefAccountViewController::validate_drop(drop::above));
  EXPECT_FALSE(VLMPrefAccountViewController::validate_drop(drop::on));

  // The same at points of the table shown: over Bob's row (the second), below it, and over the
  // column titles.
  add_disabled_carol();
  auto shown = open_pane();
  ASSERT_TRUE(wait_until([&] { return shown->column_view().number_of_rows() == 3 && top_of(bob) > 0; }));
  const double top = top_of(bob);
  const double x = 200;
  EXPECT_EQ(shown->drop_at(x, top + 5), std::make_optional(std::make_pair(std::size_t{1}, drop::above)));
  EXPECT_EQ(shown->drop_at(x, top + 20), std::make_optional(std::make_pair(std::size_t{1}, drop::on)));
  EXPECT_EQ(shown->drop_at(x, top + 35), std::make_optional(std::make_pair(std::size_t{2}, drop::above)));
  EXPECT_EQ(shown->drop_at(x, top + 2 * 40 + 30), std::make_optional(std::make_pair(std::size_t{3}, drop::above)));
  EXPECT_EQ(shown->drop_at(x, top_of(alice) / 2), std::nullopt);
  EXPECT_EQ(ordigno_posts.load(), 0);
}

// New mail of an account while the pane has its Notifications box off, and again once it is on:
// Bob's Inbox gets a message on the fake, and the thread-list sync's fetch builds it into the
// store, which announces it through the notification centre to a recording notifier.
class AccountsPaneNotificationsTest : public AccountsPaneTest {
 protected:
  void SetUp() override {
    AccountsPaneTest::SetUp();
    nova::UserNotifier::install(notifier);
    // The notification centre's sink, with the notices it is handed noted on the way.
    VLMNewMailSink::install([this](const VLMNewMailNotice& notice) {
      {
        std::lock_guard lock(notices_mutex);
        notices.push_back(notice);
      }
      VLMNotificationCenterUtility::notify_new_message(notice);
    });
  }
  void TearDown() override {
    VLMNewMailSink::install(nullptr);
    nova::UserNotifier::install(nullptr);
    AccountsPaneTest::TearDown();
  }

  // Delivers a new message to Bob's Inbox on the fake and fetches it into the store.
  void new_mail_of_bob(const std::string& subject, const std::string& date) {
    const std::string raw = "From: Sam Sender <sam@example.com>\r\nTo: " + bob_mail + "\r\nSubject: " + subject +
                            "\r\nMessage-ID: <" + subject + "@example.com>\r\nDate: " + date + "\r\n\r\nHello\r\n";
    const nlohmann::json answer = client().control("POST", "/_fake/accounts/" + bob_mail + "/messages", {{"raw", raw}});
    VLMGmailMessage entry;
    entry.source = gmail_message_source::list_entry;
    entry.id = answer.at("id").get<std::string>();
    entry.thread_id = answer.at("threadId").get<std::string>();
    auto fetch = std::make_shared<VLMListSyncThreadAddMessagesOperation>();
    fetch->folder_shadow = with_folder(bob, "INBOX", [](const VLMFolder& inbox) { return VLMFolderShadow::make(inbox); });
    fetch->gmail_messages = {entry};
    run(std::vector{fetch});
    ASSERT_FALSE(fetch->error());
  }
  bool message_stored(const std::string& subject) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      for (const auto& object : t.fetch(nova::data::FetchRequest(VLMMessage::entity()))) {
        if (VLMMessage::cast(object).subject().value_or("") == subject) return true;
      }
      return false;
    });
  }

  // The push state of the notice of the message with that subject, or none without a notice.
  std::optional<push_condition> noticed(const std::string& subject) {
    std::lock_guard lock(notices_mutex);
    for (const auto& notice : notices) {
      if (notice.subject == subject) return notice.push_state;
    }
    return std::nullopt;
  }

  std::shared_ptr<RecordingUserNotifier> notifier = std::make_shared<RecordingUserNotifier>();
  std::mutex notices_mutex;
  std::vector<VLMNewMailNotice> notices;
};

TEST_F(AccountsPaneNotificationsTest, NewMailOfAnAccountSwitchedOffGivesNoNotificationAndSwitchedOnOne) {
  store_push(bob, push_condition::p_add);
  auto shown = open_pane();
  ASSERT_TRUE(wait_until([&] { return box_of(bob) && box_of(bob)->get_active(); }));
  box_of(bob)->set_active(false);
  ASSERT_TRUE(wait_until([&] { return stored_push(bob) == static_cast<std::int16_t>(push_condition::p_none); }));

  new_mail_of_bob("Unheard", "Mon, 04 Mar 2024 10:00:00 +0000");
  ASSERT_TRUE(message_stored("Unheard"));
  // The message was announced as new mail, with the stored state the box gave.
  EXPECT_TRUE(wait_until([&] { return noticed("Unheard").has_value(); }));
  EXPECT_EQ(noticed("Unheard"), push_condition::p_none);

  box_of(bob)->set_active(true);
  ASSERT_TRUE(wait_until([&] { return stored_push(bob) == static_cast<std::int16_t>(push_condition::p_add); }));
  new_mail_of_bob("Heard", "Mon, 04 Mar 2024 11:00:00 +0000");
  // The second message's notification comes after whatever the first gave, on the same queue:
  // once it is there, the first has had its chance.
  ASSERT_TRUE(wait_until([&] { return !notifier->delivered.empty() && notifier->delivered.back().body.rfind("Heard", 0) == 0; }));
  ASSERT_EQ(notifier->delivered.size(), 1u) << notifier->delivered.front().body;
  EXPECT_EQ(notifier->delivered.front().title, "Sam Sender");
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
