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
#include <map>
#include <set>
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

  // Whether every record that undoes a command has ended.
  bool undo_records_ended() {
    return stack().perform_read([&](Transaction& t) {
      int undoing = 0;
      for (const VLMAction& record : VLMAction::fetch(t, VLMAction::request())) {
        if (record.action_is_undo() != 1 || record.action_group() == 1) continue;
        ++undoing;
        if (record.action_run_state() < raw_value(vlm_action_run_state::done)) return false;
      }
      return undoing > 0;
    });
  }

  using Labels = std::map<std::string, std::set<std::string>>;
  // Per message of the thread, its label ids on the fake.
  Labels fake_message_labels(const std::string& thread_id) {
    Labels labels;
    const nlohmann::json answer = ok(gmail + "/threads/" + thread_id + "?format=minimal");
    for (const auto& message : answer.at("messages")) {
      auto& ids = labels[message.at("id").get<std::string>()];
      for (const auto& label : message.value("labelIds", nlohmann::json::array())) ids.insert(label.get<std::string>());
    }
    return labels;
  }
  // Per message of the stored thread, the label ids of its folders.
  Labels stored_message_labels(const std::string& thread_id) {
    return stack().perform_read([&](Transaction& t) {
      Labels labels;
      for (const VLMMessage& message : thread(t, thread_id).messages()) {
        auto& ids = labels[message.gmailMessageId().value_or("")];
        for (const VLMFolder& f : message.folders()) ids.insert(f.gmailLabelId().value_or(""));
      }
      return labels;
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
  // The undo names the message the trash changed.
  EXPECT_EQ(count_requests("gmail.users.messages.modify"), 1);
  EXPECT_EQ(count_requests("gmail.users.threads.modify"), 0);
}

// A thread whose messages hold different labels: undo puts back on each message what the
// command took off it and nothing more, on the server and in the store.
// The command of a case: its type, and for a label change the label names it adds and removes
// (folder paths; "INBOX" is the Inbox's).
struct UndoCase {
  const char* name;
  vlm_action_type type;
  std::vector<std::string> add;
  std::vector<std::string> remove;
  std::string from = "INBOX";  // the folder the command runs in (a label's name, or "INBOX")
};

void PrintTo(const UndoCase& c, std::ostream* out) { *out << c.name; }

class UndoLabelsNetTest : public UndoNetTest, public testing::WithParamInterface<UndoCase> {};

TEST_P(UndoLabelsNetTest, EachMessageOfTheThreadGetsBackExactlyTheLabelsItHad) {
  const std::string work = label_id_of("Work");
  const auto [unread, thread_id] = deliver("Sam <sam@example.com>", {"INBOX", "UNREAD"});
  deliver("Kim <kim@example.com>", {"INBOX"}, thread_id);
  deliver("Alice <alice@example.org>", {"SENT"}, thread_id);
  deliver("Alice <alice@example.org>", {"DRAFT"}, thread_id);
  deliver("Sam <sam@example.com>", {work}, thread_id);
  fetch_mailbox();
  const Labels before = fake_message_labels(thread_id);
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(stored_message_labels(thread_id), before);

  const UndoCase& c = GetParam();
  auto label_ids = [&](const std::vector<std::string>& names) {
    std::vector<std::string> ids;
    for (const std::string& name : names) ids.push_back(name == "INBOX" ? name : label_id_of(name));
    return ids;
  };
  const std::vector<std::string> add = label_ids(c.add), remove = label_ids(c.remove);
  const std::string from = label_ids({c.from}).front();
  if (from != "INBOX") select(from);
  EXPECT_FALSE(command(c.type, {thread_id}, from, [&](VLMRunActionInfo& info, Transaction& t) {
    auto refs = [&](const std::vector<std::string>& ids) {
      VLMRunActionInfo::Refs<VLMFolder> folders;
      for (const std::string& id : ids) folders.emplace_back(VLMShadowRef<VLMFolder>(folder(t, id)));
      return folders;
    };
    if (!add.empty()) info.folders_add = refs(add);
    if (!remove.empty()) info.folders_remove = refs(remove);
  }));
  ASSERT_NE(fake_message_labels(thread_id), before);
  ASSERT_TRUE(nova::run_main_until([&] { return enabled("undo"); }));

  activate("undo", [&] { return undo_records_ended(); });
  EXPECT_EQ(fake_message_labels(thread_id), before);
  EXPECT_EQ(stored_message_labels(thread_id), before);
  EXPECT_TRUE(shown_rows(thread_id).count("INBOX"));
}

INSTANTIATE_TEST_SUITE_P(Commands, UndoLabelsNetTest,
                         testing::Values(UndoCase{"Trash", vlm_action_type::trash, {}, {}},
                                         // Gmail's trash takes the Inbox too, from any folder.
                                         UndoCase{"TrashFromWork", vlm_action_type::trash, {}, {}, "Work"},
                                         UndoCase{"Archive", vlm_action_type::archive, {}, {}},
                                         // One message holds the label already: it keeps it.
                                         UndoCase{"MoveToWork", vlm_action_type::modify_label, {"Work"}, {"INBOX"}}),
                         [](const testing::TestParamInfo<UndoCase>& info) { return std::string(info.param.name); });

// Archived from a label, a thread that was never in the Inbox: its undo has nothing to put back.
TEST_F(UndoNetTest, AnUndoWithNothingToPutBackSendsNothingAndIsDone) {
  const std::string work = label_id_of("Work");
  const auto [message_id, thread_id] = deliver("Sam <sam@example.com>", {work});
  fetch_mailbox();
  select(work);
  const Labels before = fake_message_labels(thread_id);
  EXPECT_FALSE(command(vlm_action_type::archive, {thread_id}, work));
  ASSERT_TRUE(nova::run_main_until([&] { return enabled("undo"); }));
  client().control("DELETE", "/_fake/requests");

  activate("undo", [&] { return undo_records_ended(); });
  EXPECT_EQ(count_requests("batch"), 0);
  EXPECT_EQ(fake_message_labels(thread_id), before);
  EXPECT_EQ(stored_message_labels(thread_id), before);
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_TRUE(enabled("redo"));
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
