// The toolbar's search box in a window above a stand-in for the thread list, over a store of two
// accounts with contacts, its timers on a manual clock and its searches recorded instead of sent:
// - focus: a press on the field begins a mode in the Inbox at once (an empty search, the spinner
//   still); Tab never moves into the field; activation focuses it and begins the mode;
// - in the folder "Work" the field is prefilled "in: Work " 200 ms after the press, unless a
//   search given by text came in between;
// - typing: one search per pause, none for an unchanged text; Escape closes the suggestions, then
//   ends the mode, empties the field and hands the focus back; the clear icon and another
//   folder end the mode, another thread does not;
// - suggestions: ten of twelve matching contacts, 220 high, the first selected; Up and Down;
//   Return searches the selected mail at once; a word without match, a key:value word, a
//   contact without name; presses in and outside the field, the window turning inactive.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "List/Search/VLMSearchField.h"
#include "List/Search/VLMSearchFieldViewController.h"
#include "List/Search/VLMSearchSuggestionWindowController.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Store/TwoAccountsFixture.h"
#include "Toolkit/WidgetTables/VLMTableView.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace nova::test;
using namespace std::chrono_literals;

namespace {

// The searches and clean-ups the helper asks for; a search finishes when the test answers it.
class RecordingSearches : public VLMSearchHelperServices {
 public:
  explicit RecordingSearches(std::shared_ptr<VLMAccountManager> manager) : manager_(std::move(manager)) {}
  VLMShadowRef<VLMFolder> selected_folder() override { return manager_->my_selected_folder; }
  void search(const std::shared_ptr<VLMSearchInfo>& info, VLMActionManager::SearchCompletion completion) override {
    searches.push_back(info->search_string.value_or(""));
    answers.push_back(std::move(completion));
  }
  void clean_search(std::int64_t, bool wipe_all, VLMActionManager::CleanCompletion completion) override {
    wipes += wipe_all ? 1 : 0;
    completion(0, std::nullopt);
  }
  std::vector<std::string> searches;
  // The searches' answers, to be given by the test (from another thread, as the server's come).
  std::vector<VLMActionManager::SearchCompletion> answers;
  int wipes = 0;

 private:
  std::shared_ptr<VLMAccountManager> manager_;
};

class RecordingListener : public VLMSearchFieldViewControllerProtocol {
 public:
  void search_field_did_start_search() override { ++started; }
  void search_field_did_end_search() override { ++ended; }
  void search_field_did_change_search_info(const VLMSearchInfoRef& info) override { infos.push_back(info); }
  int started = 0;
  int ended = 0;
  std::vector<VLMSearchInfoRef> infos;
};

// The X key name of a character typed here.
std::string key_name(char key) {
  switch (key) {
    case ' ':
      return "space";
    case ':':
      return "colon";
    default:
      return std::string(1, key);
  }
}

class SearchBoxWindow : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    ASSERT_TRUE(gtk_ready()) << "no display";
    stack->perform_sync([&](Transaction& t) {
      alice.folder(t, folder_type::generic).set_path("Work");
      // Twelve Anns, best ranked first by number; Solo has no name.
      for (int i = 1; i <= 12; ++i) {
        VLMContact c = VLMContactUtility::insert_contacts("ann" + std::to_string(i) + "@x.org", "Ann", "Lee" + std::to_string(i),
                                                          "", "Contacts", 1, "", false, t);
        c.set_rank(100 - i);
      }
      VLMContactUtility::insert_contacts("solo@y.org", "", "", "", "Contacts", 1, "", false, t);
      thread = VLMThreadRef(add_thread(t, alice, {folder_type::inbox}));
    });
    manager = std::make_shared<VLMAccountManager>(defaults);
    searches = std::make_shared<RecordingSearches>(manager);
    box = std::make_shared<VLMSearchFieldViewController>(manager, searches);
    box->search_field_multi_delegatex.add(listener);

    rig = std::make_unique<Rig>();
    box->view().set_size_request(340, 25);
    box->view().set_halign(Gtk::Align::START);
    box->view().set_valign(Gtk::Align::START);
    rig->column.append(box->view());
    list().set_size_request(340, 400);
    rig->column.append(list());
    window().set_child(rig->column);
    window().set_default_size(400, 460);
    window().present();
    ASSERT_TRUE(wait_until([&] { return field().get_mapped() && field().get_width() > 0; }, 10s))
        << field().get_mapped() << " " << field().get_width() << " " << box->view().get_width();
    // The field's box, border and padding included: 300 wide, 1 from the top and bottom of 25,
    // 30 from the right of 340.
    const Gtk::Allocation placed = field().get_allocation();
    EXPECT_EQ(placed.get_width(), 300);
    EXPECT_EQ(placed.get_height(), 23);
    EXPECT_EQ(placed.get_x(), 10);
    EXPECT_EQ(placed.get_y(), 1);
    ASSERT_TRUE(focus_window(list()));
    ASSERT_TRUE(wait_until([&] { return window().is_active(); }));
    list().grab_focus();
  }
  void TearDown() override {
    if (rig) {
      rig->column.remove(box->view());
      window().hide();
    }
    box.reset();
    rig.reset();
    nova::drain_main_queue();
    manager.reset();
    VLMTwoAccountsFixture::TearDown();
  }

  VLMSearchField& field() { return *box->search_field; }
  void select(folder_type type) {
    manager->select_folder(stack->perform_read([&](Transaction& t) { return VLMFolderRef(alice.folder(t, type)); }), false);
  }
  void click_field() {
    ASSERT_TRUE(click_at(field(), 40, field().get_height() / 2.0));
    ASSERT_TRUE(wait_until([&] { return field().has_focus_within(); }));
    nova::drain_main_queue();
  }
  // Moves the clock on and runs what it queued.
  void advance(nova::Duration by) {
    clock->advance(by);
    nova::drain_main_queue();
  }
  void type(const std::string& keys) {
    const std::string before = field().get_text();
    for (char key : keys) ASSERT_TRUE(press_key(key_name(key)));
    ASSERT_TRUE(wait_until([&] { return std::string(field().get_text()) == before + keys; }));
  }
  void erase(std::size_t count) {
    const std::string before = field().get_text();
    for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(press_key("BackSpace"));
    ASSERT_TRUE(wait_until([&] { return std::string(field().get_text()) == before.substr(0, before.size() - count); }));
  }
  VLMSearchSuggestionWindowController* suggestions() { return box->search_suggestion_window_controller.get(); }
  // The suggestions for the text typed into an Inbox mode, settled after the pause.
  void suggest(const std::string& keys) {
    type(keys);
    advance(VLMSearchFieldViewController::typing_pause);
    ASSERT_TRUE(wait_until([&] { return suggestions() != nullptr; }));
    nova::drain_main_queue();
  }
  double suggestion_height() { return suggestions()->content_view_controller->content_height(); }
  VLMTableView& suggestion_table() { return suggestions()->content_view_controller->table_view(); }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  nova::UserDefaults defaults{folder.path() / "defaults.ini"};
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<RecordingSearches> searches;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  std::shared_ptr<VLMSearchFieldViewController> box;
  VLMThreadRef thread;
  // Made once GTK is up.
  struct Rig {
    Gtk::Window window;
    Gtk::Box column{Gtk::Orientation::VERTICAL};
    Gtk::Button list{"list"};
  };
  std::unique_ptr<Rig> rig;
  Gtk::Window& window() { return rig->window; }
  Gtk::Button& list() { return rig->list; }
};

TEST_F(SearchBoxWindow, APressInTheInboxBeginsAnEmptySearchAtOnce) {
  select(folder_type::inbox);
  manager->select_threads({thread}, false);
  click_field();
  EXPECT_TRUE(box->searching);
  EXPECT_EQ(listener->started, 1);
  ASSERT_FALSE(listener->infos.empty());
  ASSERT_NE(listener->infos.back(), nullptr);
  EXPECT_EQ(listener->infos.back()->search_index, 1);
  EXPECT_EQ(listener->infos.back()->search_string, "");
  EXPECT_EQ(searches->wipes, 1);
  EXPECT_TRUE(searches->searches.empty());
  EXPECT_FALSE(box->spinning);
  EXPECT_FALSE(box->search_spinner->get_visible());
  // The viewer lets the shown thread go.
  EXPECT_TRUE(manager->my_selected_threads.empty());
}

TEST_F(SearchBoxWindow, TabNeverReachesTheFieldActivationFocusesIt) {
  select(folder_type::inbox);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(press_key("Tab"));
    ASSERT_TRUE(wait_frames(list(), 2));
    EXPECT_FALSE(field().has_focus_within()) << "Tab " << i;
  }
  EXPECT_FALSE(box->searching);
  box->activate_search(std::nullopt);
  ASSERT_TRUE(wait_until([&] { return field().has_focus_within(); }));
  EXPECT_TRUE(box->searching);
  EXPECT_EQ(listener->started, 1);
}

TEST_F(SearchBoxWindow, AnotherFolderIsPrefilledAfter200Milliseconds) {
  select(folder_type::generic);
  click_field();
  EXPECT_FALSE(box->searching);
  advance(199ms);
  EXPECT_EQ(field().get_text(), "");
  advance(1ms);
  EXPECT_EQ(field().get_text(), "in: Work ");
  EXPECT_EQ(field().get_position(), 9);
  EXPECT_TRUE(box->searching);
  EXPECT_EQ(searches->searches, (std::vector<std::string>{"in:Work"}));
  EXPECT_TRUE(box->spinning);
}

TEST_F(SearchBoxWindow, ASearchGivenWithinThePrefillKeepsItsText) {
  select(folder_type::generic);
  click_field();
  advance(100ms);
  box->activate_search("from: ann@x.org");
  EXPECT_EQ(searches->searches, (std::vector<std::string>{"from:ann@x.org"}));
  advance(VLMSearchFieldViewController::prefill_delay);
  advance(VLMSearchFieldViewController::typing_pause);
  EXPECT_EQ(field().get_text(), "from: ann@x.org");
  EXPECT_EQ(searches->searches.size(), 1u);
}

TEST_F(SearchBoxWindow, OneSearchPerPauseAndNoneForTheSameText) {
  select(folder_type::inbox);
  click_field();
  type("abc");
  advance(500ms);
  erase(3);
  type("abc");
  advance(500ms);
  EXPECT_TRUE(searches->searches.empty());
  advance(250ms);
  EXPECT_EQ(searches->searches, (std::vector<std::string>{"abc"}));
  type("d");
  erase(1);
  advance(VLMSearchFieldViewController::typing_pause);
  EXPECT_EQ(searches->searches.size(), 1u);
}

TEST_F(SearchBoxWindow, EscapeClosesTheSuggestionsThenEndsTheModeAndLeavesTheField) {
  int left = 0;
  box->on_search_left = [&] {
    ++left;
    list().grab_focus();
  };
  select(folder_type::inbox);
  click_field();
  suggest("ann");
  ASSERT_TRUE(box->spinning);
  ASSERT_TRUE(press_key("Escape"));
  ASSERT_TRUE(wait_until([&] { return suggestions() == nullptr; }));
  EXPECT_EQ(field().get_text(), "ann");
  EXPECT_TRUE(box->searching);
  EXPECT_EQ(left, 0);

  ASSERT_TRUE(press_key("Escape"));
  ASSERT_TRUE(wait_until([&] { return !box->searching; }));
  EXPECT_EQ(field().get_text(), "");
  EXPECT_FALSE(box->spinning);
  EXPECT_EQ(listener->ended, 1);
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(field().has_focus_within());
  EXPECT_TRUE(list().has_focus());
}

TEST_F(SearchBoxWindow, EscapeEmptiesTextTypedBeforeAnySearchRan) {
  select(folder_type::generic);
  click_field();
  type("ab");
  ASSERT_TRUE(press_key("Escape"));
  ASSERT_TRUE(wait_until([&] { return field().get_text().empty(); }));
  advance(VLMSearchFieldViewController::prefill_delay);
  advance(VLMSearchFieldViewController::typing_pause);
  EXPECT_TRUE(searches->searches.empty());
  EXPECT_FALSE(box->searching);
}

TEST_F(SearchBoxWindow, TheClearIconEndsTheMode) {
  select(folder_type::inbox);
  click_field();
  suggest("ann");
  ASSERT_TRUE(box->spinning);
  ASSERT_NE(suggestions(), nullptr);

  ASSERT_TRUE(click_at(field(), field().get_width() - 10.0, field().get_height() / 2.0));
  ASSERT_TRUE(wait_until([&] { return !box->searching; }));
  EXPECT_EQ(field().get_text(), "");
  EXPECT_FALSE(box->spinning);
  EXPECT_FALSE(box->search_spinner->get_visible());
  EXPECT_EQ(suggestions(), nullptr);
  EXPECT_EQ(listener->ended, 1);
  ASSERT_FALSE(listener->infos.empty());
  EXPECT_EQ(listener->infos.back(), nullptr);
  // The emptied field starts nothing after the pause.
  advance(VLMSearchFieldViewController::typing_pause);
  EXPECT_FALSE(box->searching);
}

TEST_F(SearchBoxWindow, TheSpinnerTurnsUntilTheCurrentSearchHasItsAnswer) {
  select(folder_type::inbox);
  click_field();
  const auto answer = [&](std::size_t index, std::optional<VLMError> error) {
    std::thread server([&] { searches->answers.at(index)(error); });
    server.join();
    nova::drain_main_queue();
  };
  const auto turning = [&] { return box->spinning && box->search_spinner->get_visible() && box->search_spinner->get_spinning(); };
  type("abc");
  advance(VLMSearchFieldViewController::typing_pause);
  ASSERT_EQ(searches->searches.size(), 1u);
  EXPECT_TRUE(turning());
  type("d");
  advance(VLMSearchFieldViewController::typing_pause);
  ASSERT_EQ(searches->searches.size(), 2u);
  answer(0, std::nullopt);
  EXPECT_TRUE(turning()) << "the answer of a search already replaced";
  answer(1, std::nullopt);
  EXPECT_FALSE(box->spinning);
  EXPECT_FALSE(box->search_spinner->get_visible());
  EXPECT_TRUE(box->searching) << "the mode goes on";

  // A failed search has its answer too.
  type("e");
  advance(VLMSearchFieldViewController::typing_pause);
  ASSERT_EQ(searches->searches.size(), 3u);
  EXPECT_TRUE(turning());
  answer(2, VLMError(data_error::generic_error));
  EXPECT_FALSE(box->spinning);
  // Only a blank added: the search stays the answered one, nothing to wait for.
  type(" ");
  advance(VLMSearchFieldViewController::typing_pause);
  EXPECT_EQ(searches->searches.size(), 3u);
  EXPECT_FALSE(box->spinning);
  // An emptied field asks the server nothing.
  erase(6);
  advance(VLMSearchFieldViewController::typing_pause);
  EXPECT_EQ(searches->searches.size(), 3u);
  EXPECT_FALSE(box->spinning);
  EXPECT_FALSE(box->search_spinner->get_visible());
}

TEST_F(SearchBoxWindow, AnotherFolderEndsTheModeAnotherThreadDoesNot) {
  select(folder_type::inbox);
  box->activate_search("abc");
  ASSERT_TRUE(box->searching);
  manager->select_threads({thread}, false);
  EXPECT_TRUE(box->searching);
  select(folder_type::starred);
  EXPECT_FALSE(box->searching);
  EXPECT_EQ(field().get_text(), "");
  EXPECT_EQ(listener->ended, 1);
}

TEST_F(SearchBoxWindow, TenOfTwelveContactsTheFirstSelectedAndTheArrowsMoveIt) {
  select(folder_type::inbox);
  click_field();
  suggest("ann");
  ASSERT_TRUE(wait_until([&] { return suggestions()->window().get_mapped(); }));
  EXPECT_EQ(suggestion_table().number_of_rows(), 10u);
  EXPECT_EQ(suggestion_height(), 220.0);
  EXPECT_EQ(suggestion_table().selected_row(), 0u);
  EXPECT_EQ(suggestions()->selected_mail(), "ann1@x.org");
  // As wide as the field; the typing stays in it.
  ASSERT_TRUE(wait_frames(suggestions()->window(), 3));
  EXPECT_GE(suggestions()->window().get_width(), field().get_width());
  EXPECT_TRUE(field().has_focus_within());
  ASSERT_TRUE(save_png(suggestions()->window(), artifact("search-suggestions.png")));

  ASSERT_TRUE(press_key("Down"));
  ASSERT_TRUE(press_key("Down"));
  ASSERT_TRUE(wait_until([&] { return suggestion_table().selected_row() == 2u; }));
  ASSERT_TRUE(press_key("Up"));
  ASSERT_TRUE(wait_until([&] { return suggestion_table().selected_row() == 1u; }));
  EXPECT_EQ(field().get_text(), "ann");

  // Return searches the selected contact at once, and closes the suggestions.
  const std::size_t before = searches->searches.size();
  ASSERT_TRUE(press_key("Return"));
  ASSERT_TRUE(wait_until([&] { return searches->searches.size() == before + 1; }));
  EXPECT_EQ(searches->searches.back(), "from:ann2@x.org");
  EXPECT_EQ(field().get_text(), "from: ann2@x.org");
  nova::drain_main_queue();
  // "from:ann2@x.org" is no free text: no suggestions come back.
  EXPECT_EQ(suggestions(), nullptr);
}

TEST_F(SearchBoxWindow, ADoubleClickOnARowSearchesItsMail) {
  select(folder_type::inbox);
  click_field();
  suggest("ann");
  ASSERT_TRUE(wait_until([&] { return suggestions()->window().get_mapped(); }));
  ASSERT_TRUE(wait_frames(suggestions()->window(), 3));
  // The third row: rows 20 high from the table's top.
  ASSERT_TRUE(move_pointer_to(suggestion_table(), 60, 2 * 20 + 10));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
  ASSERT_TRUE(wait_until([&] { return !searches->searches.empty() && searches->searches.back() == "from:ann3@x.org"; }));
  EXPECT_EQ(field().get_text(), "from: ann3@x.org");
  EXPECT_TRUE(field().has_focus_within());
}

TEST_F(SearchBoxWindow, NoMatchIsZeroHighAndAKeyValueWordKeepsTheRows) {
  select(folder_type::inbox);
  click_field();
  suggest("zzz");
  ASSERT_TRUE(wait_until([&] { return suggestions()->is_attached(); }));
  EXPECT_EQ(suggestion_height(), 0.0);
  EXPECT_FALSE(suggestions()->window().get_mapped());
  erase(3);
  suggest("solo");
  ASSERT_TRUE(wait_until([&] { return suggestions()->window().get_mapped(); }));
  EXPECT_EQ(suggestion_height(), 40.0);
  EXPECT_EQ(suggestions()->selected_mail(), "solo@y.org");
  ASSERT_TRUE(wait_until([&] { return suggestion_table().get_first_child() != nullptr; }));

  // A key:value word last keeps the rows on screen.
  type(" from:x");
  advance(VLMSearchFieldViewController::typing_pause);
  nova::drain_main_queue();
  ASSERT_NE(suggestions(), nullptr);
  EXPECT_EQ(suggestion_table().number_of_rows(), 1u);
  EXPECT_TRUE(suggestions()->window().get_mapped());
}

TEST_F(SearchBoxWindow, AContactWithoutNameShowsItsMailInBrackets) {
  select(folder_type::inbox);
  click_field();
  suggest("solo");
  ASSERT_TRUE(wait_until([&] { return suggestions()->window().get_mapped(); }));
  ASSERT_TRUE(wait_frames(suggestions()->window(), 2));
  std::vector<std::string> texts;
  std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) texts.push_back(label->get_text());
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) collect(*child);
  };
  collect(suggestion_table());
  EXPECT_EQ(texts, (std::vector<std::string>{"<solo@y.org>"}));
}

TEST_F(SearchBoxWindow, WithoutSuggestionsDownDoesNothing) {
  select(folder_type::inbox);
  click_field();
  type("xy");
  field().set_position(1);
  ASSERT_TRUE(press_key("Down"));
  ASSERT_TRUE(wait_frames(field(), 2));
  EXPECT_EQ(field().get_position(), 1);
  EXPECT_EQ(suggestions(), nullptr);
}

TEST_F(SearchBoxWindow, APressInTheFieldKeepsThemOneOnTheListClosesThem) {
  select(folder_type::inbox);
  click_field();
  suggest("ann");
  ASSERT_TRUE(wait_until([&] { return suggestions()->window().get_mapped(); }));
  ASSERT_TRUE(click_at(field(), 20, field().get_height() / 2.0));
  ASSERT_TRUE(wait_frames(field(), 2));
  nova::drain_main_queue();
  ASSERT_NE(suggestions(), nullptr);
  EXPECT_TRUE(suggestions()->is_attached());

  // Below the suggestions, which hang over the top of the list.
  ASSERT_TRUE(click_at(list(), 170, 380));
  ASSERT_TRUE(wait_until([&] { return suggestions() == nullptr; }));
  EXPECT_TRUE(box->searching);
  // The next word makes new ones.
  ASSERT_TRUE(click_at(field(), 60, field().get_height() / 2.0));
  ASSERT_TRUE(wait_until([&] { return field().has_focus_within(); }));
  erase(3);
  suggest("solo");
  ASSERT_TRUE(wait_until([&] { return suggestions()->window().get_mapped(); }));
}

TEST_F(SearchBoxWindow, TheWindowTurningInactiveClosesThem) {
  select(folder_type::inbox);
  click_field();
  suggest("ann");
  ASSERT_TRUE(wait_until([&] { return suggestions()->window().get_mapped(); }));
  Gtk::Window second;
  second.set_default_size(100, 100);
  second.present();
  ASSERT_TRUE(wait_until([&] { return second.get_mapped(); }));
  ASSERT_TRUE(focus_window(second));
  ASSERT_TRUE(wait_until([&] { return suggestions() == nullptr; }));
  second.hide();
}

}  // namespace
