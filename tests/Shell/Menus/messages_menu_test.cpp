/*
 * Checks the menu bar that setup completes and the Messages menu that is rebuilt for the selected
 * threads and the composer in front. A test changes the selection or the composer, calls
 * menu_needs_update, and only then reads the entries, since the menu shows the state of its last
 * update. Chosen entries go one of two ways: send commands call the composer, thread commands
 * arrive in the fixture's commands list with the selected threads. Several tests also touch the
 * shared VLMConfig or the plain GMenu interface, where references have to be given back by hand.
 */
#include "AppMenuFixture.h"

#include "Core/Config/VLMConfig.h"

namespace {

using T = vlm_action_type;

class MessagesMenuTest : public AppMenuFixture {
 protected:
  // Updates first and then splits the result at its separators, for tests that care about
  // grouping; rebuilt_entries gives the same menu as one flat list.
  std::vector<std::vector<AppMenuEntry>> rebuilt() {
    menu->menu_needs_update();
    return sections_of(menu->messages_menu());
  }
  std::vector<AppMenuEntry> rebuilt_entries() {
    menu->menu_needs_update();
    return entries_of(menu->messages_menu());
  }
  // The four commands that act on the composer in front. Every other entry counts as a thread
  // command in these tests.
  static bool is_send(T type) {
    return type == T::send_menu_message || type == T::send_menu_and_archive || type == T::send_menu_attach_files ||
           type == T::send_menu_save_draft;
  }
};

// In menu order: the first of these heads the thread section when there is no expand entry before
// it.
const std::vector<T> thread_message_entries = {T::toggle_single_thread_message, T::toggle_quote,
                                               T::prev_thread_message, T::next_thread_message};

// Positions count from zero. Inserting Messages at 4 pushes the submenu that was there, Window, to
// 5 and makes six titles in all.
TEST_F(MessagesMenuTest, SetUpPutsMessagesAtFourAndItsFourEntriesIntoTheMenuThatMovesToFive) {
  GMenuModel* top = G_MENU_MODEL(bar->gobj());
  ASSERT_EQ(g_menu_model_get_n_items(top), 6);
  EXPECT_EQ(entry_of(top, 4).label, "Messages");
  EXPECT_TRUE(entry_of(top, 4).has_submenu);
  EXPECT_EQ(entry_of(top, 5).label, "Window");
  // Hands over a reference of its own, released after the loop.
  GMenuModel* window = g_menu_model_get_item_link(top, 5, G_MENU_LINK_SUBMENU);
  ASSERT_TRUE(window);
  ASSERT_EQ(g_menu_model_get_n_items(window), 9);
  // Four entries and two separators, found at 3 to 8 behind the three entries that come first in
  // the Window menu: nine items in all. A separator reads as an item with neither label nor
  // action.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Contacts", "show-contacts"}, {"Actions", "show-actions"}, {"", ""},
      {"Show Data", "show-data-folder"}, {"Send Logs", "send-logs"}, {"", ""}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 3);
    const AppMenuEntry entry = entry_of(window, i + 3);
    EXPECT_EQ(entry.label, expected[static_cast<size_t>(i)].first);
    EXPECT_EQ(entry.action, expected[static_cast<size_t>(i)].second);
    EXPECT_EQ(entry.separator, expected[static_cast<size_t>(i)].first.empty());
  }
  g_object_unref(window);
  // The Edit menu offers the main window's undo and redo, then its search box.
  GMenuModel* edit = g_menu_model_get_item_link(top, 2, G_MENU_LINK_SUBMENU);
  ASSERT_TRUE(edit);
  // With true, the wrapper takes a reference of its own and releases that one. The reference from
  // g_menu_model_get_item_link is still ours and is given back at the end.
  const std::vector<std::vector<AppMenuEntry>> edit_sections = sections_of(Glib::wrap(edit, true));
  ASSERT_EQ(edit_sections.size(), 2u);
  EXPECT_EQ(labels_of(edit_sections[0]), (std::vector<std::string>{"Undo", "Redo"}));
  EXPECT_EQ(labels_of(edit_sections[1]), (std::vector<std::string>{"Find…"}));
  g_object_unref(edit);
}

// The item at 4 is the plain entry E. With no submenu there to receive them, the four window
// entries are left out, and E simply moves to 5.
TEST_F(MessagesMenuTest, WithoutASubmenuAtFourOnlyMessagesIsInserted) {
  auto short_bar = Gio::Menu::create();
  for (const char* title : {"A", "B", "C", "D", "E"}) short_bar->append(title, "app.none");
  auto other = std::make_shared<VLMAppMenu>();
  other->setup(short_bar, VLMMenuActionMap(Gio::SimpleActionGroup::create(), "app"));
  const std::vector<AppMenuEntry> top = items_of(short_bar);
  EXPECT_EQ(labels_of(top), (std::vector<std::string>{"A", "B", "C", "D", "Messages", "E"}));

  auto none = std::make_shared<VLMAppMenu>();
  // A null bar is accepted: setup returns without a main menu.
  none->setup(Glib::RefPtr<Gio::Menu>(), VLMMenuActionMap(Gio::SimpleActionGroup::create(), "app"));
  EXPECT_FALSE(none->main_menu);
}

// Activates the actions by name, the way a menu choice does, and records which callback each one
// reaches.
TEST_F(MessagesMenuTest, TheMenuEntriesReachTheOpenersTheFileManagerAndTheActionManager) {
  std::vector<std::string> calls;
  menu->open_contacts = [&] { calls.push_back("contacts"); };
  menu->open_actions = [&] { calls.push_back("actions"); };
  menu->open_preferences = [&] { calls.push_back("preferences"); };
  menu->open_support = [&] { calls.push_back("support"); };
  menu->reveal_file = [&](const std::filesystem::path& file) { calls.push_back("reveal " + file.string()); };
  // The config is shared by the whole process, so the path is put back before the expectations
  // run.
  const auto saved = VLMConfig::shared().app_data_path;
  VLMConfig::shared().app_data_path = "/data/nova";
  for (const char* action : {"show-contacts", "show-actions", "preferences", "show-support", "show-data-folder"}) {
    g_action_group_activate_action(actions(), action, nullptr);
  }
  // Without a data path the action has nothing to reveal. The list below therefore holds a single
  // reveal although the action is activated twice.
  VLMConfig::shared().app_data_path.reset();
  g_action_group_activate_action(actions(), "show-data-folder", nullptr);
  VLMConfig::shared().app_data_path = saved;
  EXPECT_EQ(calls, (std::vector<std::string>{"contacts", "actions", "preferences", "support", "reveal /data/nova"}));
}

// Compares label and action together, across the sections, so a Support entry in the wrong place
// or with the wrong action fails as well.
TEST_F(MessagesMenuTest, TheNovaMenuListsSupportOnlyWhenItsPageIsSet) {
  for (const bool with_support : {false, true}) {
    SCOPED_TRACE(with_support);
    const auto bar_menu = VLMMenuBar::main_menu(with_support);
    const Glib::RefPtr<Gio::MenuModel> nova_menu = bar_menu->get_item_link(0, Gio::MenuModel::Link::SUBMENU);
    std::vector<std::string> labels;
    for (const auto& section : sections_of(nova_menu)) {
      for (const AppMenuEntry& entry : section) labels.push_back(entry.label + " " + entry.action);
    }
    std::vector<std::string> expected = {"About Nova about", "Preferences… preferences", "Quit Nova quit"};
    // Directly after About.
    if (with_support) expected.insert(expected.begin() + 1, "Support show-support");
    EXPECT_EQ(labels, expected);
  }
}

// One message gives no thread entries, two or three give the four of them, and four messages add
// the expand entry in front. Only the first selected thread is counted.
TEST_F(MessagesMenuTest, TheFirstThreadsMessageCountDecidesTheThreadMessageEntries) {
  struct Case {
    int messages;
    bool thread_entries;
    bool expand;
  };
  for (const Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, false}, Case{4, true, true}}) {
    SCOPED_TRACE(c.messages);
    stack->perform_sync([&](Transaction& t) {
      VLMThread thread = add_thread(t, alice, {folder_type::inbox}, false, c.messages);
      // The attachment is there in every case, so a missing save-all entry with one message is due
      // to the message count and not to a lack of attachments.
      VLMAttachment attachment = VLMAttachment::create(t);
      attachment.set_name(std::string("plan.pdf"));
      attachment.set_message(thread.messages().front());
      // A second thread of many messages after it changes nothing.
      select({thread, add_thread(t, alice, {folder_type::inbox}, false, 5)});
    });
    const auto sections = rebuilt();
    const std::vector<AppMenuEntry> all = entries_of(menu->messages_menu());
    for (T type : thread_message_entries) EXPECT_EQ(find(all, type).has_value(), c.thread_entries);
    EXPECT_EQ(find(all, T::expand_thread).has_value(), c.expand);
    EXPECT_EQ(find(all, T::save_all_attachments).has_value(), c.thread_entries);
    // The thread entries make a section of their own (their separator), between the send
    // commands and the navigation.
    ASSERT_GE(sections.size(), 3u);
    // Sections 0 and 1 are the same in every case. Section 2 starts with expand_thread for four
    // messages, toggle_single_thread_message for two or three, and prev_message when the thread
    // section is absent.
    EXPECT_EQ(sections[2].front().type, c.thread_entries ? (c.expand ? T::expand_thread : thread_message_entries[0])
                                                         : T::prev_message);
    // The expand entry joins the thread section and does not open another, so the count is 8 for
    // two messages as it is for four.
    EXPECT_EQ(sections.size(), c.thread_entries ? 8u : 7u);
  }
}

// The draft brings the thread to at least two messages, so its thread message entries appear, but
// archiving, labelling, replying and the like are gone.
TEST_F(MessagesMenuTest, AnEditingDraftKeepsOnlyTheCommandsThatDoNotChangeTheThread) {
  stack->perform_sync([&](Transaction& t) {
    VLMThread thread = add_thread(t, alice, {folder_type::inbox});
    VLMMessage draft = add_message(t, alice, thread, {folder_type::draft}, true);
    draft.set_local_editing_draft(1);
    select({thread});
  });
  // Compares the complete list in order, so one command too many fails just as a missing one does.
  EXPECT_EQ(types_of(rebuilt_entries()),
            (std::vector<T>{T::refresh_inbox_action, T::compose, T::send_menu_attach_files, T::send_menu_save_draft,
                            T::send_menu_message, T::send_menu_and_archive, T::toggle_single_thread_message,
                            T::toggle_quote, T::prev_thread_message, T::next_thread_message, T::prev_message,
                            T::next_message}));
  // The entry list itself still ends with its separator.
  const VLMMenuItems items = stack->perform_read([&](Transaction& t) {
    const std::vector<VLMThread> threads = {account_manager->my_selected_threads.front().in(t)};
    return menu->build_menu_items(threads, VLMActionUtility::app_menu_actions(threads), true);
  });
  ASSERT_FALSE(items.empty());
  EXPECT_TRUE(vlm_menu_item_is_separator(items.back()));
}

// Either the send commands can be used or the thread commands can, never both. Disabled entries
// stay in the menu.
TEST_F(MessagesMenuTest, AComposerInFrontEnablesItsSendCommandsAndNothingElse) {
  stack->perform_sync([&](Transaction& t) { select({add_thread(t, alice, {folder_type::inbox}, true, 2)}); });
  struct Case {
    const char* name;
    bool in_front;
    bool message;
    bool recipients;
    bool archivable;
  };
  const std::vector<Case> cases = {
      {"no composer", false, false, false, false},
      {"a composer still without its message", true, false, true, true},
      {"no recipient", true, true, false, false},
      {"recipients", true, true, true, false},
      {"recipients, archivable", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One composer object is changed in place from case to case; the rebuild further down is what
    // makes the menu ask it again.
    composer->message = c.message;
    composer->recipients = c.recipients;
    composer->archivable = c.archivable;
    composer_in_front = c.in_front ? composer : nullptr;
    // A composer that has no message yet counts as none. In the second case the thread commands
    // stay enabled and all send commands are disabled, even though recipients and archivable are
    // set.
    const bool composer_works = c.in_front && c.message;
    const std::vector<AppMenuEntry> all = rebuilt_entries();
    ASSERT_FALSE(all.empty());
    for (const AppMenuEntry& entry : all) {
      SCOPED_TRACE(vlm_action_type_text(entry.type));
      bool expected = !composer_works;
      if (is_send(entry.type)) {
        // Each command has its own condition. With recipients but nothing to archive, send is
        // enabled and send-and-archive is not; attaching and saving need no more than a working
        // composer.
        expected = composer_works && (entry.type == T::send_menu_message       ? c.recipients
                                      : entry.type == T::send_menu_and_archive ? c.archivable
                                                                               : true);
      }
      EXPECT_EQ(entry.enabled, expected);
    }
  }
}

// A thread stays selected throughout, so the composer's precedence is tested against a selection
// that could also have been acted on.
TEST_F(MessagesMenuTest, SendCommandsRunOnTheComposerThreadCommandsOnTheSelection) {
  nova::data::ObjectId chosen;
  stack->perform_sync([&](Transaction& t) {
    chosen = add_thread(t, alice, {folder_type::inbox}).object_id();
  });
  select(std::vector<nova::data::ObjectId>{chosen});
  composer->recipients = true;
  composer->archivable = true;
  composer_in_front = composer;
  menu->menu_needs_update();
  for (T type : {T::send_menu_message, T::send_menu_and_archive, T::send_menu_attach_files, T::send_menu_save_draft}) {
    choose_type(menu->messages_menu(), type);
  }
  // Four choices make five calls, because saving a draft first marks it as modified. The number
  // after send tells whether to archive too.
  EXPECT_EQ(composer->calls, (std::vector<std::string>{"send 0", "send 1", "attach", "modified", "save"}));
  // Saving from the menu keeps the attachments and neither deletes, sends nor ends the editing.
  EXPECT_EQ(composer->saved_flags.include_attachments, 1);
  EXPECT_EQ(composer->saved_flags.delete_local, 0);
  EXPECT_EQ(composer->saved_flags.send_archive, 0);
  EXPECT_EQ(composer->saved_flags.end_editing, 0);
  EXPECT_TRUE(commands.empty());

  composer_in_front = nullptr;
  // Needed after the composer is taken away: the thread entries in the menu built before were
  // disabled.
  menu->menu_needs_update();
  choose_type(menu->messages_menu(), T::archive);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].action_type, T::archive);
  ASSERT_TRUE(commands[0].threads);
  ASSERT_EQ(commands[0].threads->size(), 1u);
  EXPECT_EQ(commands[0].threads->front().id(), chosen);
  // The five calls from before; archiving did not reach the composer.
  EXPECT_EQ(composer->calls.size(), 5u);
}

// Of each pair of opposites just one is offered for an empty selection: mark as unread but not as
// read, star but not unstar, move to the Inbox but not archive.
TEST_F(MessagesMenuTest, WithNothingSelectedTheThreadCommandsAreOfferedForNoThreads) {
  select(std::vector<VLMThread>{});
  const std::vector<AppMenuEntry> all = rebuilt_entries();
  for (T type : {T::move_to_inbox, T::mark_as_unread, T::mark_as_starred, T::mark_as_spam, T::trash, T::reply}) {
    SCOPED_TRACE(vlm_action_type_text(type));
    const auto entry = find(all, type);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->enabled);
  }
  for (T type : {T::archive, T::mark_as_read, T::mark_as_unstarred, T::mark_as_unspam}) EXPECT_FALSE(find(all, type));
  choose_type(menu->messages_menu(), T::mark_as_unread);
  ASSERT_EQ(commands.size(), 1u);
  // The list is set but empty, which is different from a command that names no threads at all.
  ASSERT_TRUE(commands[0].threads);
  EXPECT_TRUE(commands[0].threads->empty());
}

// The second selection replaces the first, and entries that fitted only the unread thread must not
// survive the update.
TEST_F(MessagesMenuTest, TheMenuIsBuiltAnewForEverySelection) {
  nova::data::ObjectId unread, starred;
  stack->perform_sync([&](Transaction& t) {
    unread = add_thread(t, alice, {folder_type::inbox}, true).object_id();
    starred = add_thread(t, alice, {folder_type::starred}).object_id();
  });
  select(std::vector<nova::data::ObjectId>{unread});
  EXPECT_TRUE(find(rebuilt_entries(), T::mark_as_read));
  select(std::vector<nova::data::ObjectId>{starred});
  const std::vector<AppMenuEntry> now = rebuilt_entries();
  EXPECT_FALSE(find(now, T::mark_as_read));
  EXPECT_TRUE(find(now, T::mark_as_unstarred));
  // The label and move-to entries open their submenus, built for this selection.
  const auto move = find(now, T::move_to);
  ASSERT_TRUE(move);
  EXPECT_TRUE(move->has_submenu);
  // An entry that opens a submenu carries this common action name in place of one for its own
  // type.
  EXPECT_EQ(move->action, VLMAppMenu::messages_menu_action);
}

}  // namespace
