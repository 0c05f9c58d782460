// The preference rows: what they show of the stored settings when they are built, and what a
// choice of the user stores and announces.
#include "Platform/Data/ListMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Preferences/Panes/VLMPrefGeneralViewController.h"
#include "Preferences/Panes/VLMPrefPaneRows.h"
#include "Preferences/Rows/VLMPrefChooseAccountViewController.h"
#include "Preferences/Rows/VLMPrefChooseGlobalReplyViewController.h"
#include "Preferences/Rows/VLMPrefChooseSenderViewController.h"
#include "Preferences/Rows/VLMPrefLabelCheckBoxViewController.h"
#include "Preferences/Rows/VLMPrefLabelPopUpViewController.h"
#include "Preferences/Rows/VLMPrefPopUpButton.h"
#include "PreferencesFixture.h"
#include "support/LogCapture.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

using namespace nova::test;

namespace {

// Builds preference rows one at a time in a real window and compares what their controls show with
// what is stored. Each test first puts a value into the store, then makes a row, sets its key and
// texts, and only then calls show(), which places the row in a host pane, starts it and waits
// until it is mapped. From there the test clicks or chooses, and reads the result back from the
// store, from the list of announced changes or from a listener. The host and the window belong to
// the fixture, and the next show() replaces both.
class PreferenceRowsTest : public PreferencesFixture {
 protected:
  void TearDown() override {
    // A test that stopped before show() has no window. The child is taken out before the window is
    // destroyed, and the host that owns the view is let go of only after that.
    if (window) {
      window->unset_child();
      window->destroy();
    }
    host.reset();
    PreferencesFixture::TearDown();
  }

  // Places the row in a pane of its own, shown in a window, and starts the pane.
  template <class Row>
  std::shared_ptr<Row> show(std::shared_ptr<Row> row) {
    // The host is kept in the fixture because the row's view lives inside the host's view for as
    // long as the test looks at it.
    host = std::make_shared<VLMViewController>();
    host->view().set_size_request(500, 100);
    VLMPrefPaneRows(*host).add(row, VLMPrefPaneRows::first_top);
    host->start();
    window = std::make_unique<Gtk::Window>();
    window->set_child(host->view());
    window->present();
    EXPECT_TRUE(wait_until([&] { return row->view().get_mapped(); }));
    return row;
  }

  // Chooses the entry as the user would.
  static void choose(VLMPrefPopUpButton& pop_up, guint index) { pop_up.set_selected(index); }
  // A pop-up with nothing selected gives "(none)", so a failed comparison prints a readable text
  // instead of reading through a null item.
  static std::string shown_title(VLMPrefPopUpButton& pop_up) {
    auto item = pop_up.selected_item();
    return item ? item->title : "(none)";
  }

  std::shared_ptr<VLMViewController> host;
  std::unique_ptr<Gtk::Window> window;
};

// Keeps the mail of each account it is told about, in order, so a test can check how often the row
// spoke as well as what it said.
class AccountListener : public VLMPrefChooseAccountViewControllerEventProtocol {
 public:
  void pref_choose_account_changed(const VLMPrefAccount& account) override { told.push_back(account.mail); }
  std::vector<std::string> told;
};

// Only the integer 1 opens the box on. For 1 the first click stores 0 and the second 1; for 0, 2
// or the text "1" the box opens off, so the first click stores 1 and the second 0.
TEST_F(PreferenceRowsTest, ACheckBoxShowsTheStoredStateAndStoresEachClick) {
  struct Case {
    const char* name;
    // Each case fills this in, which the dereference in the loop relies on.
    std::optional<VLMPreferenceValue> stored;
    bool opens_on;
  };
  const Case cases[] = {
      {"1 opens on", std::int64_t{1}, true},
      {"0 opens off", std::int64_t{0}, false},
      {"another integer opens off", std::int64_t{2}, false},
      {"a text opens off", std::string("1"), false},
  };
  const char* key = "pref_test_box";
  // Watching starts before the first store, because the loop waits for the announcement of that
  // store.
  watch(key);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The two clicks of the previous case are still in the list, so the wait counts on from there.
    const std::size_t before = announced.size();
    store(key, *c.stored);
    // The announcement of the test's own store must be in before the list is cleared. Arriving
    // later, it would look as if building the row had stored something.
    ASSERT_TRUE(wait_until([&] { return announced.size() == before + 1; }));
    announced.clear();
    auto row = std::make_shared<VLMPrefLabelCheckBoxViewController>();
    row->label_text = "Box:";
    row->button_text = "A Box";
    row->pref_key = key;
    show(row);
    Gtk::CheckButton& box = row->button();
    EXPECT_EQ(box.get_active(), c.opens_on);
    EXPECT_EQ(row->text_field().get_text(), "Box:");
    EXPECT_TRUE(announced.empty()) << "building stores nothing";

    click(box);
    const std::int64_t after = c.opens_on ? 0 : 1;
    EXPECT_EQ(announced_integers(1), std::vector<std::int64_t>{after});
    EXPECT_EQ(stored_integer(key), after);
    click(box);
    // The first value is still in the list, so this checks the order of both clicks and that
    // neither was announced twice.
    EXPECT_EQ(announced_integers(2), (std::vector<std::int64_t>{after, 1 - after}));
  }
}

TEST_F(PreferenceRowsTest, ACheckBoxWithoutAKeyStoresNothing) {
  LogCapture log;
  auto row = std::make_shared<VLMPrefLabelCheckBoxViewController>();
  row->button_text = "Unbound";
  show(row);
  click(row->button());
  // A write still under way would reach the log too late to be seen, so the store is left to
  // finish before the log is read.
  VLMPreferenceData::shared().wait_until_idle();
  // The box itself still follows the click; what has no key is only the storing.
  EXPECT_TRUE(row->button().get_active());
  EXPECT_EQ(log.text().find("preference set void"), std::string::npos);
}

// The stored integer is matched against the tags of the menu's entries, and a value without a
// match falls back to the first entry. The fallback is only shown: a stored 7 displays "On Click"
// and stays 7.
TEST_F(PreferenceRowsTest, TheMarkAsReadPopUpShowsTheStoredDelayAndStoresTheChoice) {
  struct Case {
    std::optional<VLMPreferenceValue> stored;
    const char* shown;
  };
  const Case cases[] = {
      {std::int64_t{0}, "On Click"},
      {std::int64_t{3}, "Mark on Click Delay 3s"},
      {std::int64_t{4}, "Manually Mark as Read"},
      {std::int64_t{7}, "On Click"},       // no entry has that tag
      {std::string("3"), "On Click"},      // not an integer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    store(vlm_pref::mark_as_read, *c.stored);
    // The pane is made for its menu alone and is never shown; the row under test is a separate
    // one.
    auto pane = std::make_shared<VLMPrefGeneralViewController>();
    auto row = std::make_shared<VLMPrefLabelPopUpViewController>();
    row->label_text = "Mark as Read:";
    row->pref_key = vlm_pref::mark_as_read;
    row->pref_menu = pane->mark_as_read_menu();
    show(row);
    EXPECT_EQ(shown_title(row->pop_up_button()), c.shown);
    EXPECT_EQ(row->pop_up_button().titles(),
              (std::vector<std::string>{"On Click", "Mark on Click Delay 0.5s", "Mark on Click Delay 1s",
                                        "Mark on Click Delay 3s", "Manually Mark as Read"}));
    // The expected side goes through the same kind of integer reading as the stored side, so the
    // text case can be compared as well.
    EXPECT_EQ(stored_integer(vlm_pref::mark_as_read), vlm_preference_integer(c.stored)) << "showing stores nothing";
  }

  auto pane = std::make_shared<VLMPrefGeneralViewController>();
  auto row = std::make_shared<VLMPrefLabelPopUpViewController>();
  row->pref_key = vlm_pref::mark_as_read;
  row->pref_menu = pane->mark_as_read_menu();
  // The last case left the text "3" in the store, so this row opens on "On Click" and choosing
  // another entry is a real change.
  show(row);
  watch(vlm_pref::mark_as_read);
  // Position 3 is "Mark on Click Delay 3s", whose tag is also 3, so 3 is what must be stored.
  choose(row->pop_up_button(), 3);
  EXPECT_EQ(announced_integers(1), std::vector<std::int64_t>{3});
  EXPECT_EQ(stored_integer(vlm_pref::mark_as_read), 3);
  // A tag outside the menu's range is stored as "On Click".
  for (std::int64_t tag : {9, -1}) {
    // Storing 2 first makes the check count: a 0 afterwards can only have come from the action,
    // not from the value left by the round before.
    store(vlm_pref::mark_as_read, std::int64_t{2});
    pane->mark_as_read_menu_action(tag);
    VLMPreferenceData::shared().wait_until_idle();
    EXPECT_EQ(stored_integer(vlm_pref::mark_as_read), 0) << tag;
  }
}

// The addresses are not listed in the order they are added: the alias goes in after bob but
// carries 2 against his 3, and it has to come before him.
TEST_F(PreferenceRowsTest, TheSenderRowsListEveryAccountAndAliasButTheUnifiedOne) {
  add_account("All Inboxes", 0, true, nullptr, true);
  add_account("ann@example.com", 1);
  add_account("bob@example.com", 3, false);  // disabled accounts are senders too
  add_account("ann.alias@example.org", 2, true, "ann@example.com");
  const std::vector<std::string> accounts{"ann@example.com", "ann.alias@example.org", "bob@example.com"};

  auto sender = std::make_shared<VLMPrefChooseSenderViewController>();
  show(sender);
  std::vector<std::string> expected{"Selected Account", "Last Used", "Ask", ""};
  expected.insert(expected.end(), accounts.begin(), accounts.end());
  EXPECT_EQ(sender->pop_up_button().titles(), expected);
  EXPECT_EQ(sender->pref_key, "pref_default_sender");

  auto reply = std::make_shared<VLMPrefChooseGlobalReplyViewController>();
  show(reply);
  expected = {"Selected Account", ""};
  expected.insert(expected.end(), accounts.begin(), accounts.end());
  EXPECT_EQ(reply->pop_up_button().titles(), expected) << "no Last Used, no Ask";
  EXPECT_EQ(reply->pref_key, "pref_global_reply");
}

// A stored text selects an entry only when it equals it exactly. Anything else, such as the
// address of a removed account, shows "Selected Account" without touching the stored text.
TEST_F(PreferenceRowsTest, ASenderRowShowsTheStoredSenderAndStoresTheChoice) {
  add_account("ann@example.com", 1);
  add_account("ann.alias@example.org", 2, true, "ann@example.com");
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {"pref_selected_accont", "Selected Account"},
      {"pref_ask", "Ask"},
      {"ann.alias@example.org", "ann.alias@example.org"},  // an alias is a sender of its own
      {"gone@example.com", "Selected Account"},            // an account since removed
      {"ANN@example.com", "Selected Account"},             // only the exact text matches
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    store(vlm_pref::default_sender, std::string(c.stored));
    auto row = std::make_shared<VLMPrefChooseSenderViewController>();
    show(row);
    EXPECT_EQ(shown_title(row->pop_up_button()), c.shown);
    EXPECT_EQ(stored_text(vlm_pref::default_sender), c.stored) << "the stored text stays until the user chooses";
  }

  auto row = std::make_shared<VLMPrefChooseGlobalReplyViewController>();
  show(row);
  const auto titles = row->pop_up_button().titles();
  // The alias is chosen first and the fixed entry second, so that the second choice moves the
  // selection back again.
  for (const char* title : {"ann.alias@example.org", "Selected Account"}) {
    // The position is looked up by title because the fixed entries come before the addresses: with
    // these two accounts the alias is at 3 and "Selected Account" at 0.
    const auto at = std::find(titles.begin(), titles.end(), title) - titles.begin();
    choose(row->pop_up_button(), static_cast<guint>(at));
    VLMPreferenceData::shared().wait_until_idle();
    // An address is stored as it is shown, while the fixed entry is stored under its own key text
    // and not under its title.
    EXPECT_EQ(stored_text(vlm_pref::global_reply),
              std::string(title) == "Selected Account" ? "pref_selected_accont" : title);
  }
  // This is the value of the last case above, so neither choice in the reply row may have written
  // to the sender's key.
  EXPECT_EQ(stored_text(vlm_pref::default_sender), "ANN@example.com") << "the other row's key is left alone";
}

// This row keeps its choice in the user defaults, not in the preference store. It lists enabled
// accounts only, without the unified one and without aliases, and shows the first of them when the
// saved address is not in the list.
TEST_F(PreferenceRowsTest, TheAccountRowRemembersEachChoiceAndTellsItsListenerOnce) {
  add_account("All Inboxes", 0, true, nullptr, true);
  add_account("ann@example.com", 1);
  add_account("cid@example.com", 2);
  add_account("bob@example.com", 3, false);
  add_account("ann.alias@example.org", 4, true, "ann@example.com");
  const char* key = "pref_test_account_key";
  auto& defaults = nova::UserDefaults::standard();
  struct Case {
    // No value stands for a key that was never written; the loop then removes the key.
    std::optional<std::string> saved;
    const char* shown;
  };
  const Case cases[] = {
      {std::nullopt, "ann@example.com"},
      {"cid@example.com", "cid@example.com"},
      {"bob@example.com", "ann@example.com"},  // disabled: not listed
      {"ann.alias@example.org", "ann@example.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    if (c.saved) {
      defaults.set_string(key, *c.saved);
    } else {
      defaults.remove(key);
    }
    auto listener = std::make_shared<AccountListener>();
    auto row = std::make_shared<VLMPrefChooseAccountViewController>();
    row->pref_choose_account_key = key;
    row->pref_choose_account_delegatex = listener;
    show(row);
    EXPECT_EQ(row->pop_up_button().titles(), (std::vector<std::string>{"ann@example.com", "cid@example.com"}));
    EXPECT_EQ(shown_title(row->pop_up_button()), c.shown);
    EXPECT_EQ(row->label().get_text(), "Account:");
    EXPECT_TRUE(listener->told.empty()) << "starting tells nobody";
    // Showing the fallback must not save it: with bob saved the row shows ann, and bob stays
    // saved.
    EXPECT_EQ(defaults.string_for_key(key), c.saved);
  }

  auto listener = std::make_shared<AccountListener>();
  auto row = std::make_shared<VLMPrefChooseAccountViewController>();
  row->pref_choose_account_key = key;
  row->pref_choose_account_delegatex = listener;
  row->label_text = "Folders of:";
  show(row);
  EXPECT_EQ(row->label().get_text(), "Folders of:");
  // The alias saved by the last case is not listed, so the row opens on ann and choosing position
  // 1 is a change.
  ASSERT_EQ(shown_title(row->pop_up_button()), "ann@example.com");
  choose(row->pop_up_button(), 1);
  EXPECT_EQ(listener->told, (std::vector<std::string>{"cid@example.com"}));
  EXPECT_EQ(defaults.string_for_key(key), "cid@example.com");
  ASSERT_TRUE(row->selected_account());
  EXPECT_EQ(row->selected_account()->mail, "cid@example.com");
  choose(row->pop_up_button(), 0);
  EXPECT_EQ(listener->told, (std::vector<std::string>{"cid@example.com", "ann@example.com"}));
  // A second object opened on the same file has to read the value from there, so a choice kept
  // only in memory would fail.
  EXPECT_EQ(nova::UserDefaults(defaults.file()).string_for_key(key), "ann@example.com") << "written to the file";
  // The key lives in the shared defaults and would otherwise still be there for later tests.
  defaults.remove(key);
}

// Checks the columns in a host 500 wide. The caption takes 0 to 190 and the control starts at 200
// after a gap of 10; a check box is 290 wide and ends at 490, 10 short of the edge, while a pop-up
// keeps to 200.
TEST_F(PreferenceRowsTest, RowsPlaceTheirControlsInTheirColumns) {
  using Box = std::array<int, 4>;  // x, y, width, height in the row
  auto check = std::make_shared<VLMPrefLabelCheckBoxViewController>();
  check->label_text = "Notifications:";
  check->button_text = "Play sounds when receiving/sending mail";
  show(check);
  // A mapped row may not have given its controls a size yet, so the test waits for a width before
  // it measures.
  ASSERT_TRUE(wait_until([&] { return check->button().get_width() > 0; }));
  EXPECT_EQ(border_box(check->view(), host->view()), (Box{0, 20, 500, 20}));
  EXPECT_EQ(border_box(check->text_field(), check->view()), (Box{0, 0, 190, 20}));
  EXPECT_EQ(border_box(check->button(), check->view()), (Box{200, 0, 290, 20}));

  auto pop_up = std::make_shared<VLMPrefLabelPopUpViewController>();
  pop_up->label_text = "Mark as Read:";
  pop_up->pref_menu = std::make_shared<VLMPrefGeneralViewController>()->mark_as_read_menu();
  show(pop_up);
  ASSERT_TRUE(wait_until([&] { return pop_up->pop_up_button().get_width() > 0; }));
  EXPECT_EQ(border_box(pop_up->text_field(), pop_up->view()), (Box{0, 0, 190, 20}));
  EXPECT_EQ(border_box(pop_up->pop_up_button(), pop_up->view()), (Box{200, 0, 200, 20}));

  auto account = std::make_shared<VLMPrefChooseAccountViewController>();
  show(account);
  ASSERT_TRUE(wait_until([&] { return account->pop_up_button().get_width() > 0; }));
  // The account row has columns of its own: the label runs from 5 to 65, the pop-up from 75 to
  // 495, which leaves 5 on both sides.
  EXPECT_EQ(border_box(account->label(), account->view()), (Box{5, 2, 60, 20}));
  EXPECT_EQ(border_box(account->pop_up_button(), account->view()), (Box{75, 0, 420, 20}));
}

}  // namespace
