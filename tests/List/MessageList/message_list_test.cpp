// The message list over a store: what it fetches for each selection, how a folder selection, the
// account manager's events and the user's selections reach the account manager, mark-as-read on
// the manual clock, the selection direction and the next-message move, a late change set, the
// preference notifications, double clicks and context menus.
#include "MessageListRig.h"

#include "Store/Queries/VLMSearchInfo.h"

#include <gtest/gtest.h>

#include <thread>

namespace nova::test {
namespace {

using std::chrono::milliseconds;

// Fills the store with threads, drives the list through folder selections, clicks, notices and
// direct calls, and checks the table's rows and selection together with the events and commands
// that come out. Most tests store threads, call start(), select a folder and then act. Selecting a
// filled folder already selects row 0 on the list's own account, so tests of user selections click
// another row. Threads are made oldest first and shown newest first, so thread i of n stands in
// row n - 1 - i. Delays run on the rig's clock and are moved on with wait_for().
class MessageList : public MessageListRig {
 protected:
  // `count` threads of Alice in the folders of `types`, the newest last.
  std::vector<ObjectId> add_threads(int count, const std::vector<folder_type>& types, bool unread = false) {
    std::vector<ObjectId> made;
    stack->perform_sync([&](Transaction& t) {
      for (int i = 0; i < count; ++i) made.push_back(add_thread(t, alice, types, unread).object_id());
    });
    nova::drain_main_queue();
    return made;
  }
  static std::vector<ObjectId> reversed(std::vector<ObjectId> list) {
    // Works on its own copy, so the caller's vector keeps the order of creation.
    std::reverse(list.begin(), list.end());
    return list;
  }
  // Goes through the table's event path, as a user's click does. This matters because a selection
  // the list makes itself is never marked as read.
  void click(std::int64_t row) { table().select_with_event(row, nullptr, 0); }
};

TEST_F(MessageList, TheInboxListsItsThreadsNewestFirst) {
  const auto threads = add_threads(3, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  EXPECT_EQ(shown_threads(), reversed(threads));
  EXPECT_TRUE(list->is_inbox);
  // Later tests compute scroll positions from this height.
  EXPECT_EQ(table().row_height, 100);
  EXPECT_EQ(list->updater_identifier(), "L1_alice@example.com");
}

// Being in the trash or in spam outweighs being in the Inbox as well. A row with a pending action
// keeps its folder but is left out of the fetch.
TEST_F(MessageList, TrashedSpammedAndHiddenThreadsLeaveTheInboxAndShowInTheirFolder) {
  const struct Case {
    const char* name;
    std::vector<folder_type> types;
    bool hidden_by_action;
    std::optional<folder_type> shown_in;
  } cases[] = {
      {"in the trash", {folder_type::inbox, folder_type::trash}, false, folder_type::trash},
      {"spam", {folder_type::inbox, folder_type::spam}, false, folder_type::spam},
      {"hidden by a pending action", {folder_type::inbox}, true, std::nullopt},
  };
  const auto kept = add_threads(1, {folder_type::inbox});
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectId thread;
    stack->perform_sync([&](Transaction& t) {
      VLMThread made = add_thread(t, alice, c.types);
      if (c.hidden_by_action) {
        for (VLMThreadSort row : made.sort_threads()) row.set_action_removed(1);
      }
      thread = made.object_id();
    });
    nova::drain_main_queue();
    // The detour through Sent forces a new fetch, because choosing the folder already on show does
    // nothing.
    select(alice, folder_type::sent);
    select(alice, folder_type::inbox);
    EXPECT_EQ(shown_threads(), kept);
    if (c.shown_in) {
      select(alice, *c.shown_in);
      // Each case uses a different folder, so threads left over from earlier cases cannot appear
      // here.
      EXPECT_EQ(shown_threads(), std::vector<ObjectId>{thread});
    }
  }
}

// Bob's thread is made second and therefore comes first. Disabling his account removes its thread
// from the unified list while the thread itself stays stored.
TEST_F(MessageList, TheUnifiedInboxListsEnabledAccountsOnly) {
  ObjectId of_alice, of_bob;
  stack->perform_sync([&](Transaction& t) {
    of_alice = add_thread(t, alice, {folder_type::inbox}).object_id();
    of_bob = add_thread(t, bob, {folder_type::inbox}).object_id();
  });
  start();
  select(unified, folder_type::inbox);
  EXPECT_EQ(shown_threads(), (std::vector<ObjectId>{of_bob, of_alice}));

  stack->perform_sync([&](Transaction& t) { bob.in(t).set_accountState(raw_value(account_state::disabled)); });
  // Alice's Inbox is chosen in between so that the unified Inbox is fetched again with the new
  // account state.
  select(alice, folder_type::inbox);
  select(unified, folder_type::inbox);
  EXPECT_EQ(shown_threads(), std::vector<ObjectId>{of_alice});
}

// The index must match exactly: the threads have none, 3 and 2, and only the one with 3 is found.
// Although the Inbox is selected, the row listed is the thread's row in All Mail, so each thread
// appears once however many folders it is in.
TEST_F(MessageList, ASearchListsTheAllMailRowsOfTheThreadsTaggedWithItsIndex) {
  const auto threads = add_threads(3, {folder_type::inbox, folder_type::all_mail});
  ObjectId all_mail_row;
  stack->perform_sync([&](Transaction& t) {
    VLMThread tagged(t.object(threads[1]));
    tagged.set_search_index(3);
    VLMThread(t.object(threads[2])).set_search_index(2);
    for (VLMThreadSort row : tagged.sort_threads()) {
      // The thread has one row for each of its folders, and the folder's id picks out the one
      // expected in the result.
      if (row.folder().object_id() == alice.folders.at(folder_type::all_mail)) all_mail_row = row.object_id();
    }
  });
  start();
  select(alice, folder_type::inbox);
  auto search = std::make_shared<VLMSearchInfo>();
  search->search_index = 3;
  // Search mode is entered before the search info arrives, and commit() then lets the resulting
  // fetch reach the table.
  list->search_field_did_start_search();
  list->search_field_did_change_search_info(search);
  commit();
  ASSERT_EQ(table().number_of_rows, 1);
  EXPECT_EQ(list->look_at(0)->sort.id(), all_mail_row);
  EXPECT_TRUE(list->is_searching);

  list->search_field_did_end_search();
  EXPECT_FALSE(list->is_searching);
  EXPECT_EQ(table().number_of_rows, 1);  // ending the search mode alone keeps the list
}

// Stored threads alone must not fill the table. Without an account and a folder the identifier has
// nothing but its separator.
TEST_F(MessageList, WithoutASelectedFolderTheListIsEmpty) {
  add_threads(2, {folder_type::inbox});
  start();
  EXPECT_EQ(table().number_of_rows, 0);
  EXPECT_EQ(list->updater_identifier(), "_");
}

// The threads are unread and the preference asks for marking without delay, so a click would send
// a command here. That none is sent shows that the list tells its own selection from the user's.
TEST_F(MessageList, AFolderSelectionRefetchesOnceAndSelectsItsFirstRowWithoutMarkingIt) {
  const auto threads = add_threads(3, {folder_type::inbox}, true);
  preferences.values["pref_mark_as_read"] = std::int64_t{0};
  start();
  RefetchCounter counter;
  // The observer lives on the stack, so it is taken off the monitor before the test ends. The
  // monitor stays in place over a folder switch, which lets one observer count the fetches.
  list->monitor()->add_observer(&counter);
  events->events.clear();
  select(alice, folder_type::inbox);
  list->monitor()->remove_observer(&counter);

  EXPECT_EQ(counter.refetches, 1);
  EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{0}));
  EXPECT_TRUE(actions->commands.empty());
  ASSERT_EQ(events->events.size(), 2u);  // the folder, then the list's selection
  EXPECT_EQ(events->events[1].kind, account_manager_change::threads);
  // The list announces its own choice without the reveal flag, and a threads event without that
  // flag does not move the list's selection.
  EXPECT_FALSE(events->events[1].reveal);
  EXPECT_EQ(ids(events->events[1].threads), std::vector<ObjectId>{threads.back()});
  EXPECT_EQ(ids(manager->my_selected_threads), std::vector<ObjectId>{threads.back()});
  EXPECT_EQ(list->last_message_selection_direction, message_selection_direction::none);
}

// With no row to select, the list still sends a threads event, empty and with the reveal flag set,
// so listeners do not keep the thread of the previous folder.
TEST_F(MessageList, AnEmptyFolderSelectsNothingAndSaysSoWithTheCurrentThreads) {
  add_threads(1, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  events->events.clear();
  select(alice, folder_type::starred);
  EXPECT_TRUE(table().selected_rows.empty());
  ASSERT_EQ(events->events.size(), 2u);
  EXPECT_EQ(events->events[1].kind, account_manager_change::threads);
  EXPECT_TRUE(events->events[1].reveal);
  EXPECT_TRUE(events->events[1].threads.empty());
  // An empty folder is not enough for this flag: it is set for the Inbox only.
  EXPECT_FALSE(list->inbox_zero);

  select(alice, folder_type::sent);
  stack->perform_sync([&](Transaction& t) {
    // The rows are hidden while Sent is on show, so the Inbox is found empty by the fetch that its
    // selection starts.
    for (VLMThreadSort row : VLMThreadSort::fetch(t, VLMThreadSort::request())) row.set_action_removed(1);
  });
  select(alice, folder_type::inbox);
  EXPECT_TRUE(list->inbox_zero);
}

// Row 1 is clicked first because a reload would go back to row 0. That it stays selected, with no
// fetch counted, shows that both kinds of event were ignored.
TEST_F(MessageList, AFolderEventNamingTheShownFolderDoesNothing) {
  add_threads(2, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  click(1);
  RefetchCounter counter;
  list->monitor()->add_observer(&counter);
  for (auto kind : {account_manager_change::account, account_manager_change::folder}) {
    list->account_manager_did_change(manager->my_selected_account, manager->my_selected_folder, {}, kind, false);
  }
  list->monitor()->remove_observer(&counter);
  EXPECT_EQ(counter.refetches, 0);
  EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{1}));
}

// Of 30 threads, threads[4] is in row 30 - 1 - 4 = 25, at 2500 and well below the visible part,
// yet the scroll position must not change. The threads are in All Mail too, so the list has to
// find the row that belongs to the folder on show.
TEST_F(MessageList, AThreadChosenElsewhereSelectsItsRowOfThisFolderWithoutScrolling) {
  const auto threads = add_threads(30, {folder_type::inbox, folder_type::all_mail});
  start();
  select(alice, folder_type::inbox);
  const double offset = table().scroll_view->scroll_origin().y;
  // The reference is made inside a read transaction and can be handed to the manager after that
  // transaction has ended.
  VLMThreadRef chosen = stack->perform_read([&](Transaction& t) { return VLMThreadRef(VLMThread(t.object(threads[4]))); });
  manager->select_threads({chosen}, true);
  commit();
  EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{25}));
  EXPECT_EQ(table().scroll_view->scroll_origin().y, offset);

  // Without reveal flag nothing moves.
  VLMThreadRef other = stack->perform_read([&](Transaction& t) { return VLMThreadRef(VLMThread(t.object(threads[0]))); });
  manager->select_threads({other}, false);
  commit();
  EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{25}));
}

// Only 1, 2 and 3 give a delay and only 4 turns marking off. A missing value, a number out of
// range or a text all mark at once.
TEST_F(MessageList, MarkAsReadFollowsThePreferenceAndOnlyForThreadsInUnread) {
  const auto read = add_threads(1, {folder_type::inbox});
  const auto unread = add_threads(2, {folder_type::inbox}, true);  // rows 0 and 1; the read one is row 2
  const struct Case {
    const char* name;
    std::optional<VLMPreferenceValue> preference;
    std::optional<milliseconds> delay;  // none: never
  } cases[] = {
      {"absent", std::nullopt, milliseconds(0)},
      {"0", std::int64_t{0}, milliseconds(0)},
      {"7", std::int64_t{7}, milliseconds(0)},
      {"a text", std::string("x"), milliseconds(0)},
      {"1", std::int64_t{1}, milliseconds(500)},
      {"2", std::int64_t{2}, milliseconds(1000)},
      {"3", std::int64_t{3}, milliseconds(3000)},
      {"by hand", std::int64_t{4}, std::nullopt},
  };
  start();
  select(alice, folder_type::inbox);
  ASSERT_TRUE(actions->commands.empty());  // the first row, selected by the list
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    preferences.values.erase("pref_mark_as_read");
    if (c.preference) preferences.values["pref_mark_as_read"] = *c.preference;
    actions->commands.clear();

    click(2);  // a read thread: never marked
    // Waits as long as the longest delay, so a pending mark for the read thread would show up.
    // Clicking that row first also makes the click on row 1 a new selection in each case.
    wait_for(milliseconds(3000));
    EXPECT_TRUE(actions->commands.empty());

    click(1);
    if (c.delay && c.delay->count() > 0) {
      // Stops one millisecond short, for example at 499 of 500, to show that nothing is sent
      // early, and then takes the last step.
      wait_for(*c.delay - milliseconds(1));
      EXPECT_TRUE(actions->commands.empty());
      wait_for(milliseconds(1));
    }
    // Even marking at once goes through the clock, so it needs a turn with no time added.
    wait_for(milliseconds(0));
    if (!c.delay) {
      wait_for(milliseconds(5000));
      EXPECT_TRUE(actions->commands.empty());
      continue;
    }
    ASSERT_EQ(actions->commands.size(), 1u);
    EXPECT_EQ(actions->commands[0].action_type, vlm_action_type::mark_as_read);
    // Row 1 is the older of the two unread threads, hence unread[0].
    EXPECT_EQ(commanded_threads(0), std::vector<ObjectId>{unread[0]});
  }
  (void)read;
}

// The delay is 1000 ms and starts anew with each selection. Row 1 is left after 900 ms, so nothing
// is sent at 1000; row 2 is marked at 1900, when it has been selected for its full second.
TEST_F(MessageList, MovingOnBeforeTheDelayMarksNothingAndSelectAllNeverMarks) {
  const auto unread = add_threads(3, {folder_type::inbox}, true);
  preferences.values["pref_mark_as_read"] = std::int64_t{2};
  start();
  select(alice, folder_type::inbox);
  click(1);
  wait_for(milliseconds(900));
  click(2);
  wait_for(milliseconds(100));
  EXPECT_TRUE(actions->commands.empty());
  wait_for(milliseconds(900));
  ASSERT_EQ(actions->commands.size(), 1u);
  EXPECT_EQ(commanded_threads(0), std::vector<ObjectId>{unread[0]});

  actions->commands.clear();
  // Marking without delay is the setting under which a mark would surely appear, so its absence
  // after selecting all rows is not a matter of waiting.
  preferences.values["pref_mark_as_read"] = std::int64_t{0};
  table().select_all();
  wait_for(milliseconds(3000));
  EXPECT_TRUE(actions->commands.empty());
  EXPECT_EQ(ids(manager->my_selected_threads), reversed(unread));
  // Selecting everything gives down, although the lowest selected row goes from 2 to 0.
  EXPECT_EQ(list->last_message_selection_direction, message_selection_direction::down);
}

// Lowest means the smallest row number. A smaller one than before gives up; a larger or equal one
// gives down. Adding row 7 to row 2 leaves the lowest at 2, hence down, while adding row 1 to row
// 5 takes it from 5 to 1, hence up.
TEST_F(MessageList, TheDirectionComparesTheLowestSelectedRowWithThePreviousOne) {
  add_threads(10, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  // The list's own selection of row 0 sets no direction.
  EXPECT_EQ(list->last_message_selection_direction, message_selection_direction::none);
  const struct Step {
    std::vector<std::int64_t> rows;  // the first is clicked, the others added to the selection
    message_selection_direction direction;
    std::int64_t lowest;
  } steps[] = {
      {{4}, message_selection_direction::down, 4},
      {{2}, message_selection_direction::up, 2},
      {{2, 7}, message_selection_direction::down, 2},
      {{5, 1}, message_selection_direction::up, 1},
  };
  for (const Step& step : steps) {
    click(step.rows[0]);
    for (std::size_t i = 1; i < step.rows.size(); ++i) table().set_row_selected(step.rows[i], true, true, false, true);
    EXPECT_EQ(list->last_message_selection_direction, step.direction);
    EXPECT_EQ(list->last_message_selected_row, step.lowest);
  }
  EXPECT_EQ(manager->my_selected_threads.size(), 2u);
}

// With rows of 100, row 6 ends at 700, so a scroll origin of 700 - height puts its lower edge
// exactly at the bottom of the view. From row 7, the last of eight, the move has nowhere to go and
// the selection stays.
TEST_F(MessageList, TheNextMessageMovesDownKeepsTheLastRowAndScrollsARowBelowTheBandToTheBottom) {
  add_threads(8, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  click(5);
  list->select_next_message();
  settle();
  EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{6}));
  EXPECT_EQ(table().scroll_view->scroll_origin().y, 7 * 100 - height);
  EXPECT_EQ(list->last_message_selection_direction, message_selection_direction::down);

  click(7);
  list->select_next_message();
  settle();
  EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{7}));
}

// The updater's calls are made by hand to place the folder switch between the start and the end of
// a change set. Applied late, the deletion of row 0 would take away the only row of Sent.
TEST_F(MessageList, AChangeSetComputedBeforeAFolderSwitchIsNotApplied) {
  add_threads(3, {folder_type::inbox});
  const auto sent = add_threads(1, {folder_type::sent});
  start();
  select(alice, folder_type::inbox);
  auto& updater = *list->monitor_updater();
  auto& monitor = *list->monitor();
  updater.list_will_change(monitor);
  // The object is read while the Inbox is still on show, since the same index means another row
  // after the switch.
  updater.did_delete_object(monitor, list->monitor()->object_at(0), 0);
  select(alice, folder_type::sent);
  updater.list_did_change(monitor);
  settle();
  EXPECT_EQ(table().number_of_rows, 1);
  EXPECT_EQ(shown_threads(), sent);
  // The outdated change set is dropped, not kept waiting for a later update.
  EXPECT_EQ(table().pending_change_sets(), 0);
}

// No selection or reload is made after the new thread is stored, so the third row can come only
// from the change being observed.
TEST_F(MessageList, AChangeOfTheShownFolderReachesTheRows) {
  add_threads(2, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  const auto added = add_threads(1, {folder_type::inbox});
  // The change arrives through the main queue, so the loop has to run until the row is there.
  // Stopping on failure keeps the next lines from reading a row that does not exist.
  ASSERT_TRUE(nova::run_main_until([&] { return table().number_of_rows == 3; }));
  settle();
  EXPECT_EQ(thread_at(0), added[0]);
}

// The first sync of a folder fills the list after its reload found it empty: the first row is
// selected then, as by the reload, without marking it read. Rows arriving once the user has
// emptied the selection select nothing.
TEST_F(MessageList, RowsArrivingInAListEmptySinceItsReloadSelectTheFirstRow) {
  // With marking at once and unread arrivals, a selection taken for the user's would send a
  // command.
  preferences.values["pref_mark_as_read"] = std::int64_t{0};
  start();
  select(alice, folder_type::inbox);
  EXPECT_TRUE(list->inbox_zero);
  events->events.clear();
  const auto arrived = add_threads(2, {folder_type::inbox}, true);
  ASSERT_TRUE(nova::run_main_until([&] { return table().number_of_rows == 2; }));
  settle();
  EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{0}));
  EXPECT_EQ(ids(manager->my_selected_threads), std::vector<ObjectId>{arrived.back()});
  // The folder has not changed, so the selection of the arrived row is the only event.
  ASSERT_EQ(events->events.size(), 1u);
  EXPECT_EQ(events->events[0].kind, account_manager_change::threads);
  EXPECT_FALSE(list->inbox_zero);
  EXPECT_TRUE(actions->commands.empty()) << "a selection the list made is not marked read";

  // What a click below the rows does.
  table().deselect_rows(0, true, true);
  // Row -1 tells the list that the user has emptied the selection. From then on an empty selection
  // is a choice to respect, unlike one left by a reload that found no rows.
  list->did_change_selection(table(), -1, false, false);
  ASSERT_TRUE(table().selected_rows.empty());
  add_threads(1, {folder_type::inbox});
  ASSERT_TRUE(nova::run_main_until([&] { return table().number_of_rows == 3; }));
  settle();
  EXPECT_TRUE(table().selected_rows.empty());
  EXPECT_TRUE(manager->my_selected_threads.empty());
}

// The notice is posted on another thread and has been delivered when join() returns, yet the
// selection is still row 3: the reload is only queued. Running the main queue carries it out, and
// as after any reload of a filled list row 0 is selected.
TEST_F(MessageList, APreferenceNoticeOffTheMainThreadReloadsOnItAndSelectsTheFirstRow) {
  add_threads(4, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  for (const char* name : {"pref_ordigno", "pref_show_icons"}) {
    SCOPED_TRACE(name);
    // Moves away from row 0 in each round, or the reload's return to it could not be seen.
    click(3);
    std::thread poster([&] { center.post(name); });
    poster.join();
    EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{3}));  // not yet: it waits for the main queue
    commit();
    EXPECT_EQ(table().selected_rows, (std::set<std::int64_t>{0}));
    EXPECT_EQ(list->last_message_selected_row, 0);
  }
}

// The thread is in both folders, so row 0 exists in each and only the folder and the click count
// differ. What opens is the draft message, not the first message of the thread.
TEST_F(MessageList, ADoubleClickOpensTheDraftInDraftsOnly) {
  ObjectId draft;
  stack->perform_sync([&](Transaction& t) {
    VLMThread thread = add_thread(t, alice, {folder_type::inbox});
    draft = add_message(t, alice, thread, {folder_type::draft}, true).object_id();
  });
  start();
  OVLEvent double_click;
  double_click.kind = OVLEventKind::left_mouse_down;
  double_click.click_count = 2;
  OVLEvent single = double_click;
  single.click_count = 1;

  select(alice, folder_type::inbox);
  list->did_press_row(table(), 0, &double_click);
  EXPECT_TRUE(actions->drafts.empty());

  select(alice, folder_type::draft);
  list->did_press_row(table(), 0, &single);
  EXPECT_TRUE(actions->drafts.empty());
  list->did_press_row(table(), 0, &double_click);
  ASSERT_EQ(actions->drafts.size(), 1u);
  EXPECT_EQ(actions->drafts[0].id(), draft);
}

// The menus of the application, as a stand-in: notes the rows asked for.
class NotingMenus : public VLMMessageListMenuSource {
 public:
  std::vector<std::vector<nova::data::ObjectId>> asked;
  std::shared_ptr<Gio::MenuModel> threads_of_thread_sorts(const std::vector<VLMShadowRef<VLMThreadSort>>& rows) override {
    std::vector<nova::data::ObjectId> out;
    // Notes ids only, which can be compared with the rows on show without keeping the references.
    for (const auto& row : rows) out.push_back(row.id());
    asked.push_back(out);
    return nullptr;
  }
};

// Rows 1 and 3 are selected. Asking at row 3 covers both, asking at row 2 covers that row alone,
// and row 9 is past the four rows, so the source is not asked. Three calls therefore leave two
// entries.
TEST_F(MessageList, AContextMenuIsForTheSelectedRowsWhenTheRowIsOneOfThemElseForThatRow) {
  add_threads(4, {folder_type::inbox});
  auto menus = std::make_shared<NotingMenus>();
  auto made = services();
  made.menus = menus;
  // The menu source is handed over when the controller is built, so the rig's list is replaced.
  // The old host layer leaves the tree first, and the new one has its frame and parent before its
  // layers are built.
  list->my_host_layer->remove_from_superlayer();
  list = std::make_shared<VLMMessageViewController>(made);
  list->my_host_layer = OVLView::make<OVLHostView>();
  list->my_host_layer->nsview = host;
  list->my_host_layer->set_frame({0, 0, width, height});
  root->add_sublayer(list->my_host_layer);
  list->build_layers();
  start();
  select(alice, folder_type::inbox);
  click(1);
  table().set_row_selected(3, true, true, false, true);
  const OVLEvent event;
  list->menu_for_row(table(), 3, event);
  list->menu_for_row(table(), 2, event);
  list->menu_for_row(table(), 9, event);
  // Reads the ids from the rows on show, so the expected values follow the list's own order.
  const auto sort = [&](std::int64_t row) { return list->look_at(row)->sort.id(); };
  ASSERT_EQ(menus->asked.size(), 2u);
  EXPECT_EQ(menus->asked[0], (std::vector<ObjectId>{sort(1), sort(3)}));
  EXPECT_EQ(menus->asked[1], std::vector<ObjectId>{sort(2)});
}

// The source is optional: without one the list answers with no menu, even for a row that exists.
TEST_F(MessageList, WithoutAMenuSourceRowsHaveNoMenu) {
  add_threads(1, {folder_type::inbox});
  start();
  select(alice, folder_type::inbox);
  EXPECT_EQ(list->menu_for_row(table(), 0, OVLEvent()), nullptr);
}

}  // namespace
}  // namespace nova::test
