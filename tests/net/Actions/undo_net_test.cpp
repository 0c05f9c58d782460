// Undo and redo of commands end to end against google-fake: the undo manager attached to a
// plain action group offers "undo" and "redo", and performing them builds and runs the inverse
// record.
#include "ActionNetTest.h"
#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Store/Actions/VLMActionUtility.h"
#include "support/LogCapture.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/UI/Undo/UndoManager.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

using namespace nova::test;

namespace {

class UndoNetTest : public ActionNetTest {
 protected:
  void SetUp() override {
    ActionNetTest::SetUp();
    manager->set_undo_manager(undo);
    undo->attach(G_ACTION_MAP(actions));
  }
  void TearDown() override {
    undo->detach();
    g_object_unref(actions);
    ActionNetTest::TearDown();
  }

  bool enabled(const char* name) { return g_action_group_get_action_enabled(G_ACTION_GROUP(actions), name); }
  // Activates "undo" or "redo" and waits until what it runs has ended and `done` holds.
  void activate(const char* name, const std::function<bool()>& done) {
    g_action_group_activate_action(G_ACTION_GROUP(actions), name, nullptr);
    EXPECT_TRUE(nova::run_main_until(
        [&] { return manager->acting() == 0 && manager->action_local_queue.operation_count() == 0 && done(); },
        std::chrono::seconds(60)))
        << name << " never ended";
  }
  // The number of records of the type that undo a command.
  int undo_records(const std::string& type) {
    return stack().perform_read([&](Transaction& t) {
      int n = 0;
      for (const VLMAction& record : VLMAction::fetch(t, VLMAction::request()))
        n += record.action_type() == type && record.action_is_undo() == 1;
      return n;
    });
  }

  std::shared_ptr<nova::ui::UndoManager> undo = std::make_shared<nova::ui::UndoManager>();
  GSimpleActionGroup* actions = g_simple_action_group_new();
};

TEST_F(UndoNetTest, UndoingAnArchiveBringsTheThreadBackAndRedoArchivesAgain) {
  const auto [message_id, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  EXPECT_FALSE(command(vlm_action_type::archive, {thread_id}));
  ASSERT_TRUE(nova::run_main_until([&] { return enabled("undo"); }));
  EXPECT_EQ(undo->undo_action_name(), "Archive");
  EXPECT_FALSE(enabled("redo"));

  activate("undo", [&, id = thread_id] { return fake_labels(id).count("INBOX") == 1; });
  EXPECT_EQ(undo_records("action_archive"), 1);
  EXPECT_TRUE(shown_rows(thread_id).count("INBOX"));
  EXPECT_TRUE(enabled("redo"));
  EXPECT_EQ(undo->redo_action_name(), "Archive");
  EXPECT_FALSE(enabled("undo"));

  activate("redo", [&, id = thread_id] { return fake_labels(id).count("INBOX") == 0; });
  EXPECT_FALSE(shown_rows(thread_id).count("INBOX"));
  EXPECT_TRUE(enabled("undo"));
  EXPECT_FALSE(enabled("redo"));
}

TEST_F(UndoNetTest, UndoingATrashPutsTheThreadBackInTheFolderItCameFrom) {
  const auto [message_id, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  EXPECT_FALSE(command(vlm_action_type::trash, {thread_id}));
  ASSERT_TRUE(fake_labels(thread_id).count("TRASH"));
  ASSERT_TRUE(nova::run_main_until([&] { return enabled("undo"); }));
  client().control("DELETE", "/_fake/requests");

  activate("undo", [&, id = thread_id] { return fake_labels(id).count("INBOX") == 1; });
  EXPECT_FALSE(fake_labels(thread_id).count("TRASH"));
  EXPECT_EQ(undo_records("action_modify_label"), 1);
  EXPECT_EQ(count_requests("gmail.users.threads.modify"), 1);
}

TEST_F(UndoNetTest, UndoingADeleteRunsNothing) {
  const auto [message_id, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  EXPECT_FALSE(command(vlm_action_type::delete_, {thread_id}));
  ASSERT_TRUE(nova::run_main_until([&] { return enabled("undo"); }));
  client().control("DELETE", "/_fake/requests");
  LogCapture log;

  activate("undo", [&] { return log.text().find("undo_action action missing action_shadows ") != std::string::npos; });
  const std::string text = log.text();
  const auto error = text.find("undo_action error ");
  ASSERT_NE(error, std::string::npos);
  EXPECT_LT(error, text.find("undo_action action missing action_shadows "));
  EXPECT_EQ(count_requests("batch"), 0);
  EXPECT_EQ(stack().perform_read([&](Transaction& t) { return t.count(VLMAction::request()); }), 1u);
}

TEST_F(UndoNetTest, ARecordThatCanOnlyBeRedoneRegistersNoUndo) {
  const auto shadow = stack().perform_sync([&](Transaction& t) {
    VLMAction record = VLMActionUtility::create_action(vlm_action_type::archive, t);
    record.set_action_account(account->account.in(t));
    record.set_action_is_undoable(0);
    record.set_action_is_redoable(1);
    return VLMActionShadow::make(record);
  });
  LogCapture log;
  manager->register_undo(*undo, true, shadow, *VLMActionUtility::ui_info(vlm_action_type::archive));
  EXPECT_NE(log.text().find("cannot register undo"), std::string::npos);
  EXPECT_FALSE(undo->can_undo());
  // Redo of the same record is allowed.
  manager->register_undo(*undo, false, shadow, *VLMActionUtility::ui_info(vlm_action_type::archive));
  EXPECT_TRUE(undo->can_undo());
  EXPECT_TRUE(undo->groups_by_event());
}

}  // namespace
