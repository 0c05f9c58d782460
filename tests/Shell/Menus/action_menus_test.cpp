// The list rows' context menu and the viewer's per-message entries.
#include "AppMenuFixture.h"

#include "Core/Config/VLMConfig.h"

namespace {

using T = vlm_action_type;

// The configuration is shared by the whole process, so the old value is put back even when an
// assertion leaves the scope early.
class ExtendedTestSetting {
 public:
  explicit ExtendedTestSetting(bool on) : saved_(VLMConfig::shared().extended_test) { VLMConfig::shared().extended_test = on; }
  ~ExtendedTestSetting() { VLMConfig::shared().extended_test = saved_; }
  // A copy would write the saved value back a second time.
  ExtendedTestSetting(const ExtendedTestSetting&) = delete;
  ExtendedTestSetting& operator=(const ExtendedTestSetting&) = delete;

 private:
  bool saved_;
};

class RowMenuTest : public AppMenuFixture {
 protected:
  // The context menu of the threads' sort rows in Alice's Inbox, plus a row without a thread.
  std::vector<AppMenuEntry> row_menu(const std::vector<nova::data::ObjectId>& threads) {
    return stack->perform_read([&](Transaction& t) {
      std::vector<VLMThreadSort> rows;
      for (const auto& thread : threads) {
        const std::vector<VLMThreadSort> sorts = VLMThread(t.object(thread)).sort_threads();
        // A thread without a sort row adds nothing to the menu, so tests must make sure that it
        // has one.
        if (!sorts.empty()) rows.push_back(sorts.front());
      }
      // This row has no thread, and the menu has to cope with it beside the real ones.
      rows.emplace_back();
      // The entries are plain values, so they can be used after the read has ended.
      return entries_of(menu->threads_of_thread_sorts(rows));
    });
  }
};

TEST_F(RowMenuTest, TheRowMenuNeverOffersMoveToInboxAndShowsThreadInfoOnlyInExtendedTests) {
  nova::data::ObjectId labelled, inbox;
  stack->perform_sync([&](Transaction& t) {
    labelled = add_thread(t, alice, {folder_type::generic}).object_id();
    inbox = add_thread(t, alice, {folder_type::inbox}).object_id();
    for (const auto& id : {labelled, inbox}) {
      const VLMThread thread(t.object(id));
      // Adds the sort row only where it is missing, as row_menu() passes over threads without one.
      if (thread.sort_threads().empty()) VLMThreadSort::create(t).set_thread(thread);
    }
  });
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended);
    const ExtendedTestSetting setting(extended);
    const std::vector<AppMenuEntry> outside = row_menu({labelled});
    // This thread has a label but is not in the Inbox, just where a move to the Inbox might be
    // expected. Archive is missing for the same reason, while the thread in the Inbox has it.
    EXPECT_FALSE(find(outside, T::move_to_inbox));
    EXPECT_FALSE(find(outside, T::archive));
    EXPECT_TRUE(find(row_menu({inbox}), T::archive));
    EXPECT_EQ(find(outside, T::thread_info).has_value(), extended);
    for (const AppMenuEntry& entry : outside) {
      SCOPED_TRACE(entry.label);
      EXPECT_TRUE(entry.enabled);
      if (!entry.has_submenu) {
        EXPECT_EQ(entry.action, VLMAppMenu::thread_menu_action);
        // One id only: the row without a thread contributes none.
        EXPECT_EQ(entry.ids, std::vector<std::string>{stack->perform_read([&](Transaction& t) {
                    return VLMThread(t.object(labelled)).zguid();
                  })});
      } else {
        EXPECT_TRUE(entry.action.empty());
      }
    }
  }
}

TEST_F(RowMenuTest, TheViewerEntriesCarryTheMessageAndRunForIt) {
  nova::data::ObjectId message;
  stack->perform_sync([&](Transaction& t) { message = add_thread(t, alice, {folder_type::inbox}).messages().front().object_id(); });
  const auto items = stack->perform_read([&](Transaction& t) {
    VLMMessage in(t.object(message));
    return menu->message_menu_items(in, VLMActionUtility::detail_menu_actions(in));
  });
  // The items are put into a menu so that they can be read and chosen through the same model calls
  // as the other menus.
  auto shown = Gio::Menu::create();
  for (const auto& item : items) shown->append_item(item);
  const std::vector<AppMenuEntry> entries = items_of(shown);
  const auto archive = find(entries, T::archive);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->action, VLMAppMenu::message_menu_action);
  EXPECT_TRUE(archive->enabled);
  const auto label = std::find_if(entries.begin(), entries.end(), [](const AppMenuEntry& e) { return e.has_submenu; });
  ASSERT_NE(label, entries.end());
  EXPECT_TRUE(label->action.empty());

  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    // items_of() keeps one entry per item, so i is also the item's place in the menu, from which
    // choose() reads the target.
    if (entries[static_cast<size_t>(i)].type == T::archive) choose(entries[static_cast<size_t>(i)], G_MENU_MODEL(shown->gobj()), i);
  }
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].action_type, T::archive);
  ASSERT_TRUE(commands[0].messages);
  ASSERT_EQ(commands[0].messages->size(), 1u);
  EXPECT_EQ(commands[0].messages->front().id(), message);
  // The command is for the one message, not for the whole thread it belongs to.
  EXPECT_FALSE(commands[0].threads);
}

TEST_F(RowMenuTest, TargetsOfAnotherKindOrOfDeletedEntitiesRunNothing) {
  // A lone string and an empty variant, neither of which has the form of a type with its ids.
  menu->mac_thread_menu_action(Glib::Variant<Glib::ustring>::create("action_archive"));
  menu->mac_message_menu_action(Glib::VariantBase());
  GVariantBuilder ids;
  g_variant_builder_init(&ids, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&ids, "s", "no-such-message");
  // This target has the right form, but its id belongs to no message. Building the tuple uses up
  // the builder, so it needs no clearing.
  menu->mac_message_menu_action(Glib::VariantBase(g_variant_new("(sas)", "action_archive", &ids)));
  // The composer is passed in directly, so its empty call list shows that the target was turned
  // down, not that there was nothing to act on.
  menu->mac_composer_menu_action(Glib::VariantBase(), composer);
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(composer->calls.empty());
}

}  // namespace
