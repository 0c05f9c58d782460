// The label, move-to and go-to submenus and what their entries ask the action manager.
#include "AppMenuFixture.h"

#include "Accounts/Palette/VLMGmailPalette.h"
#include "support/LogCapture.h"

#include <gio/gio.h>

namespace {

using T = vlm_action_type;
using Refs = VLMRunActionInfo::Refs<VLMFolder>;

// An unset list and an empty one both come out as no ids, so a test that needs to tell them apart
// checks the optional itself.
std::vector<nova::data::ObjectId> ids_of(const std::optional<Refs>& refs) {
  std::vector<nova::data::ObjectId> ids;
  if (refs) {
    for (const auto& ref : *refs) ids.push_back(ref.id());
  }
  return ids;
}

// Adds two labels to Alice's fixture folders and keeps only their ids; later transactions reopen
// the objects with t.object. Zeta is created before Alpha/Work, so a menu in creation order would
// not pass for one sorted by path.
class FolderMenusTest : public AppMenuFixture {
 protected:
  void SetUp() override {
    AppMenuFixture::SetUp();
    stack->perform_sync([&](Transaction& t) {
      zeta = label(t, alice, "Zeta").object_id();
      work = label(t, alice, "Alpha/Work").object_id();
    });
  }
  const std::shared_ptr<const VLMActionUIInfo>& label_look() {
    // Looked up once and shared by the tests; being static, it outlives every fixture object, so
    // returning a reference is sound.
    static const auto look = VLMActionUtility::ui_info(T::modify_label);
    return look;
  }
  // A submenu built in a read of the store.
  template <class Build>
  Glib::RefPtr<Gio::MenuModel> built(Build build) {
    // The spelled-out return type makes the result convert to a MenuModel pointer whichever menu
    // type the callback returns. The read is over when the submenu comes back, so its entries are
    // chosen outside the transaction that built them.
    return stack->perform_read([&](Transaction& t) -> Glib::RefPtr<Gio::MenuModel> { return build(t); });
  }
  // Keeps the order of the ids. The order matters: the first thread decides whose folders a
  // submenu shows.
  std::vector<VLMThread> threads_in(Transaction& t, const std::vector<nova::data::ObjectId>& ids) {
    std::vector<VLMThread> in;
    for (const auto& id : ids) in.emplace_back(t.object(id));
    return in;
  }
  // Chooses the submenu's entry of that title.
  void choose_titled(const Glib::RefPtr<Gio::MenuModel>& submenu, const std::string& title) {
    const auto entry = find_label(items_of(submenu), title);
    // The assertion leaves only this helper. A missing title is recorded as a failure and the
    // calling test runs on, so callers have to assert the number of requests before they index
    // into them.
    ASSERT_TRUE(entry) << title;
    choose(*entry);
  }

  nova::data::ObjectId zeta, work;
};

// One thread in Alice's Inbox is enough to list all her folders. The label submenu leaves out the
// system folders, while move-to and go-to share one list.
TEST_F(FolderMenusTest, LabelMenusListLabelsByPathAndMoveMenusTheSystemFoldersByTypeFirst) {
  nova::data::ObjectId thread;
  stack->perform_sync([&](Transaction& t) { thread = add_thread(t, alice, {folder_type::inbox}).object_id(); });
  const auto labels = built([&](Transaction& t) { return menu->thread_label_menu(threads_in(t, {thread}), label_look()); });
  EXPECT_EQ(labels_of(items_of(labels)), (std::vector<std::string>{"Alpha/Work", "Label_1", "Zeta"}));

  // Nine system folders in a fixed, not alphabetical, order, followed by the three labels sorted
  // by path: Alpha/Work, Label_1, Zeta. Label_1 comes from the fixture, the other two from SetUp.
  const std::vector<std::string> all = {"Inbox", "Starred", "Sent", "Draft", "Spam", "Trash", "Unread",
                                        "Important", "All Mail", "Alpha/Work", "Label_1", "Zeta"};
  const auto moves = built([&](Transaction& t) {
    return menu->thread_move_menu(threads_in(t, {thread}), VLMActionUtility::ui_info(T::move_to));
  });
  EXPECT_EQ(labels_of(items_of(moves)), all);
  const auto go_to = built([&](Transaction& t) { return menu->go_to_menu(threads_in(t, {thread})); });
  EXPECT_EQ(labels_of(items_of(go_to)), all);
  // Check marks in every kind of submenu: the thread is in the Inbox.
  for (const auto& submenu : {moves, go_to}) {
    for (const AppMenuEntry& entry : items_of(submenu)) {
      SCOPED_TRACE(entry.label);
      EXPECT_EQ(checked(entry.action), entry.label == "Inbox");
    }
  }
  // No threads: no account, an empty submenu.
  EXPECT_TRUE(items_of(built([&](Transaction&) { return menu->thread_move_menu({}, label_look()); })).empty());
}

// A checked label is a request to remove, an unchecked one a request to add, and either request
// covers both threads, not just the one whose state gave the check mark.
TEST_F(FolderMenusTest, ALabelOneOfTheThreadsCarriesIsCheckedAndComesOffBoth) {
  nova::data::ObjectId labelled, plain;
  stack->perform_sync([&](Transaction& t) {
    labelled = add_thread(t, alice, {folder_type::inbox, folder_type::generic}).object_id();
    plain = add_thread(t, alice, {folder_type::inbox}).object_id();
  });
  select_folder(alice, folder_type::inbox);
  const auto labels =
      built([&](Transaction& t) { return menu->thread_label_menu(threads_in(t, {plain, labelled}), label_look()); });
  // The plain thread comes first and lacks Label_1, yet the entry is checked: one carrier among
  // the threads is enough.
  for (const AppMenuEntry& entry : items_of(labels)) EXPECT_EQ(checked(entry.action), entry.label == "Label_1") << entry.label;

  choose_titled(labels, "Label_1");
  choose_titled(labels, "Zeta");
  ASSERT_EQ(requests.size(), 2u);
  // The fixture's generic folder is the label shown as Label_1.
  const nova::data::ObjectId l1 = alice.folders.at(folder_type::generic);
  EXPECT_EQ(requests[0]->action_type, T::modify_label);
  // A request fills only the list it needs. The removal leaves folders_add unset and the addition
  // below leaves folders_remove unset, which is why the optionals are tested and not just their
  // ids.
  EXPECT_EQ(ids_of(requests[0]->folders_remove), std::vector<nova::data::ObjectId>{l1});
  EXPECT_FALSE(requests[0]->folders_add);
  EXPECT_EQ(ids_of(requests[1]->folders_add), std::vector<nova::data::ObjectId>{zeta});
  EXPECT_FALSE(requests[1]->folders_remove);
  ASSERT_TRUE(requests[0]->threads);
  ASSERT_EQ(requests[0]->threads->size(), 2u);
  // The request names the threads in the order the submenu was given them: plain, then labelled.
  EXPECT_EQ((*requests[0]->threads)[0].id(), plain);
  EXPECT_EQ((*requests[0]->threads)[1].id(), labelled);
  EXPECT_EQ(requests[0]->current_folder.id(), alice.folders.at(folder_type::inbox));
}

// Bob's thread is in folders whose counterparts Alice also has, so a check by folder type instead
// of by folder would mark the wrong entries.
TEST_F(FolderMenusTest, ThreadsOfTwoAccountsShowAndCheckTheFirstAccountsFolders) {
  nova::data::ObjectId of_alice, of_bob;
  stack->perform_sync([&](Transaction& t) {
    of_alice = add_thread(t, alice, {folder_type::starred}).object_id();
    of_bob = add_thread(t, bob, {folder_type::inbox, folder_type::generic}).object_id();
  });
  const auto moves = built([&](Transaction& t) {
    return menu->thread_move_menu(threads_in(t, {of_alice, of_bob}), VLMActionUtility::ui_info(T::move_to));
  });
  const std::vector<AppMenuEntry> entries = items_of(moves);
  // With the fixture's ten folders this comes to 12 entries, the same number as in the full list
  // above. Bob's folders add none.
  EXPECT_EQ(entries.size(), alice.folders.size() + 2);  // Alice's labels Zeta and Alpha/Work
  // Only Alice's Starred is checked. Bob's Inbox and label must not put a mark on Alice's Inbox or
  // Label_1.
  for (const AppMenuEntry& entry : entries) EXPECT_EQ(checked(entry.action), entry.label == "Starred") << entry.label;
}

// The unified Inbox spans accounts, so the request has to name the folder of the same type in the
// thread's own account, both as the current folder and as the one to leave.
TEST_F(FolderMenusTest, AMoveFromTheUnifiedInboxActsInTheThreadsOwnInbox) {
  nova::data::ObjectId thread;
  stack->perform_sync([&](Transaction& t) { thread = add_thread(t, alice, {folder_type::inbox}).object_id(); });
  select_folder(unified, folder_type::inbox);
  const auto moves = built([&](Transaction& t) {
    return menu->thread_move_menu(threads_in(t, {thread}), VLMActionUtility::ui_info(T::move_to));
  });
  choose_titled(moves, "Zeta");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->action_type, T::move_to);
  EXPECT_EQ(requests[0]->current_folder.id(), alice.folders.at(folder_type::inbox));
  EXPECT_EQ(ids_of(requests[0]->folders_add), std::vector<nova::data::ObjectId>{zeta});
  // A move is an addition and a removal in one request: Zeta is added and Alice's Inbox, where the
  // thread is now, is removed.
  EXPECT_EQ(ids_of(requests[0]->folders_remove), std::vector<nova::data::ObjectId>{alice.folders.at(folder_type::inbox)});

  // A move to a folder the thread is not in from a folder it is not in removes nothing.
  select_folder(alice, folder_type::trash);
  // This is the submenu built while the unified Inbox was selected. The selected folder is read
  // when an entry is chosen, so Trash is the current folder for this request, and the thread is
  // not in it.
  choose_titled(moves, "Zeta");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1]->folders_remove);

  // Bob has no Important folder: from the unified Important folder nothing runs for his
  // thread; and nothing runs without a selected folder.
  nova::data::ObjectId bobs;
  stack->perform_sync([&](Transaction& t) { bobs = add_thread(t, bob, {folder_type::inbox}).object_id(); });
  // The lookup for the thread's account finds no folder of this type, so there is no current
  // folder to act in and the choice is dropped.
  select_folder(unified, folder_type::important);
  choose_titled(built([&](Transaction& t) {
                  return menu->thread_move_menu(threads_in(t, {bobs}), VLMActionUtility::ui_info(T::move_to));
                }),
                "Trash");
  // A default reference stands for no selected folder.
  account_manager->my_selected_folder = VLMFolderRef();
  choose_titled(moves, "Zeta");
  // Still the two requests from before; neither of the last two choices added a third.
  EXPECT_EQ(requests.size(), 2u);
}

// The message submenus differ from the thread ones: choosing a checked label here adds it again,
// where the thread submenu would take it off. The check mark is shown all the same.
TEST_F(FolderMenusTest, TheViewersLabelMenuAddsACheckedLabelAgainAndItsMoveMenuLeavesTheCurrentFolder) {
  nova::data::ObjectId message;
  stack->perform_sync([&](Transaction& t) {
    message = add_thread(t, alice, {folder_type::inbox, folder_type::generic}).messages().front().object_id();
  });
  select_folder(alice, folder_type::inbox);
  const auto labels = built([&](Transaction& t) {
    return menu->message_label_menu(VLMMessage(t.object(message)), label_look());
  });
  EXPECT_EQ(checked(find_label(items_of(labels), "Label_1")->action), true);
  choose_titled(labels, "Label_1");
  const auto moves = built([&](Transaction& t) {
    return menu->message_move_menu(VLMMessage(t.object(message)), VLMActionUtility::ui_info(T::move_to));
  });
  choose_titled(moves, "Zeta");
  ASSERT_EQ(requests.size(), 2u);
  const nova::data::ObjectId l1 = alice.folders.at(folder_type::generic);
  EXPECT_EQ(ids_of(requests[0]->folders_add), std::vector<nova::data::ObjectId>{l1});
  EXPECT_FALSE(requests[0]->folders_remove);
  ASSERT_TRUE(requests[0]->messages);
  EXPECT_EQ(requests[0]->messages->front().id(), message);
  // The request names the message alone; its thread is left unset, not sent along.
  EXPECT_FALSE(requests[0]->threads);
  // The message is in the selected Inbox, so the move takes it out of there.
  EXPECT_EQ(ids_of(requests[1]->folders_remove), std::vector<nova::data::ObjectId>{alice.folders.at(folder_type::inbox)});
}

// The two kinds of choice arrive by different ways: going to a folder comes as an entry in
// commands, a label change as an entry in requests, which also carries a completion block.
TEST_F(FolderMenusTest, GoToAsksForTheChosenFolderAndAFailedFolderActionIsLogged) {
  // Has to exist before the completion block is called further down, or the line it logs would not
  // be captured.
  nova::test::LogCapture log;
  nova::data::ObjectId thread;
  stack->perform_sync([&](Transaction& t) { thread = add_thread(t, alice, {folder_type::inbox}).object_id(); });
  const auto go_to = built([&](Transaction& t) { return menu->go_to_menu(threads_in(t, {thread})); });
  choose_titled(go_to, "Sent");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].action_type, T::go_to_folder);
  EXPECT_EQ(commands[0].folder_jolly.id(), alice.folders.at(folder_type::sent));
  // The threads only decide whose folders are listed. The command carries the chosen folder and no
  // threads.
  EXPECT_FALSE(commands[0].threads);

  select_folder(alice, folder_type::inbox);
  choose_titled(built([&](Transaction& t) { return menu->thread_label_menu(threads_in(t, {thread}), label_look()); }),
                "Zeta");
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_TRUE(requests[0]->block);
  // Runs the completion by hand with an error, in place of an action manager whose work has
  // failed. The log line has to name the action.
  requests[0]->block(VLMError::foreign("test", 7, "the label could not be added"));
  EXPECT_NE(log.text().find("mac_thread_label_action "), std::string::npos);
}

// Looks at the image function directly first, then at the icons it leaves on the submenu's
// entries.
TEST_F(FolderMenusTest, EntryImagesAreTheTintedIconAndLightGreyWithoutAPaletteColour) {
  stack->perform_sync([&](Transaction& t) {
    VLMFolder(t.object(zeta)).set_folder_color(std::string("#16a766"));
  });
  // An opaque white square, 255 in all four bytes of each pixel, so the colour found in the result
  // is the tint and nothing of the icon's own.
  const auto square = std::make_shared<VLMImage>();
  square->width = square->height = 8;
  square->pixels.assign(8 * 8 * 4, 255);
  // Sent is the one folder whose icon is not found, which gives the case without an image.
  menu->folder_icons = [&](const std::string& name) -> std::shared_ptr<const VLMImage> {
    return name == "f_sent" ? nullptr : square;
  };
  // When an id is given it decides the folder and the type is ignored.
  const auto image_of = [&](folder_type type, std::optional<nova::data::ObjectId> id = std::nullopt) {
    return stack->perform_read([&](Transaction& t) {
      const VLMFolder folder = id ? VLMFolder(t.object(*id)) : alice.folder(t, type);
      return vlm_folder_menu_image(folder, menu->folder_icons);
    });
  };
  EXPECT_FALSE(image_of(folder_type::sent));
  struct Case {
    const char* name;
    std::shared_ptr<const VLMImage> image;
    nova::Color color;
  };
  // The images are made while the table is filled, so the colour set on Zeta and the icon lookup
  // must be in place before this point.
  const std::vector<Case> cases = {
      {"no palette colour", image_of(folder_type::inbox), VLMGmailLabelColor::fallback_color},
      {"green label", image_of(folder_type::generic, zeta), *nova::Color::from_hex("#16a766", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.image);
    EXPECT_EQ(c.image->width, vlm_folder_menu_image_pixels);
    EXPECT_EQ(c.image->height, vlm_folder_menu_image_pixels);
    // Byte offset of row 12, column 12 in an image 24 pixels wide with 4 bytes a pixel: (12 * 24 +
    // 12) * 4 = 1200. The literal 24 has to follow vlm_folder_menu_image_pixels if that changes.
    const std::uint8_t* pixel = &c.image->pixels[(12 * 24 + 12) * 4];
    // Colour parts run from 0 to 1, so #16a766 should read about 22, 167, 102. The tolerance of 2
    // allows for rounding in scaling and tinting.
    EXPECT_NEAR(pixel[0], c.color.red * 255, 2);
    EXPECT_NEAR(pixel[1], c.color.green * 255, 2);
    EXPECT_NEAR(pixel[2], c.color.blue * 255, 2);
    EXPECT_EQ(pixel[3], 255);
  }
  // In the submenu: Sent has no icon, the others do.
  nova::data::ObjectId thread;
  stack->perform_sync([&](Transaction& t) { thread = add_thread(t, alice, {folder_type::inbox}).object_id(); });
  const auto moves = built([&](Transaction& t) {
    return menu->thread_move_menu(threads_in(t, {thread}), VLMActionUtility::ui_info(T::move_to));
  });
  GMenuModel* model = G_MENU_MODEL(moves->gobj());
  for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
    // Returns null when the entry has no icon, otherwise a reference the caller owns, hence the
    // unref below.
    GVariant* icon = g_menu_model_get_item_attribute_value(model, i, G_MENU_ATTRIBUTE_ICON, nullptr);
    EXPECT_EQ(icon != nullptr, entry_of(model, i).label != "Sent") << entry_of(model, i).label;
    if (icon) g_variant_unref(icon);
  }
}

// Each entry has an action of its own in the shared group. They must go when the submenu does, or
// every rebuilt menu would leave its actions behind.
TEST_F(FolderMenusTest, TheEntriesActionsLeaveWithTheirMenu) {
  nova::data::ObjectId thread;
  stack->perform_sync([&](Transaction& t) { thread = add_thread(t, alice, {folder_type::inbox}).object_id(); });
  std::string action;
  {
    // The only reference to the submenu; the end of this block releases it.
    const auto labels = built([&](Transaction& t) { return menu->thread_label_menu(threads_in(t, {thread}), label_look()); });
    // The name is copied to a string outside the block, so it can still be looked up once the
    // submenu is gone.
    action = items_of(labels).front().action;
    EXPECT_TRUE(g_action_group_has_action(actions(), action.c_str()));
  }
  EXPECT_FALSE(g_action_group_has_action(actions(), action.c_str()));
}

}  // namespace
