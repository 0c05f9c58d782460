// The three lines of a row of the actions window, over stored records.
#include "Actions/Presentation/VLMActionUIInfo.h"
#include "Actions/Window/VLMActionRowTexts.h"
#include "Core/Dates/VLMDateFormatter.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/StoreFixture.h"

#include <functional>
#include <string>

namespace {

using nova::data::Transaction;

// Expected titles come from the lookup by type, so the cases check how a row is put together and
// not how a type is worded.
std::string title_of(vlm_action_type type) { return VLMActionUtility::ui_info(type)->name; }

// The makers take the caller's transaction and are static, so the case lambdas, which capture
// nothing, can call them.
class ActionRowTextsTest : public VLMStoreFixture {
 protected:
  // Stores the type as its text and the state as its raw number. Cases can therefore overwrite
  // either with a value the enums don't have, such as the state 9.
  static VLMAction record(Transaction& t, vlm_action_type type, vlm_action_run_state state = vlm_action_run_state::created) {
    VLMAction action = VLMAction::create(t);
    action.set_action_type(std::string(vlm_action_type_text(type)));
    action.set_action_run_state(raw_value(state));
    // The store dates every new record; these show no date unless a case gives one.
    action.set_date(std::nullopt);
    return action;
  }
  // Puts the subject on a message and links the message to the thread, since the thread is given
  // no subject of its own here. With nullopt the thread still has a message, but one without a
  // subject.
  static VLMThread thread_with_subject(Transaction& t, std::optional<std::string> subject) {
    VLMThread thread = VLMThread::create(t);
    VLMMessage message = VLMMessage::create(t);
    message.set_subject(std::move(subject));
    message.set_thread(thread);
    return thread;
  }
  static VLMFolder folder(Transaction& t, folder_type type) {
    VLMFolder made = VLMFolder::create(t);
    made.set_folderType(raw_value(type));
    return made;
  }

  // The dated case formats its expected date with this same object, so the result doesn't hang on
  // the machine's locale or time zone.
  std::unique_ptr<VLMDateFormatter> formatter =
      VLMDateFormatter::with_styles(VLMDateFormatter::Style::medium, VLMDateFormatter::Style::medium, true);
};

// make builds the record inside the transaction that also reads it. A description of nullopt means
// the row has none, which differs from an empty text.
struct RowCase {
  const char* name;
  std::function<VLMAction(Transaction&)> make;
  std::string title;
  std::optional<std::string> description;
  std::string info;
};

TEST_F(ActionRowTextsTest, EachRecordShowsItsThreeLines) {
  const std::string group = title_of(vlm_action_type::act_group);
  const std::string archive = title_of(vlm_action_type::archive);
  const std::string trash = title_of(vlm_action_type::trash);
  // The info line of an untouched record. The leading blank and the closing comma belong to the
  // text: parts such as " Threads: 3" go in front, and the comma stays when no date follows.
  const std::string plain_state = " State: created, Retryable: false, Run: true,";
  const std::vector<RowCase> cases = {
      {"a group of two archives: the sub-actions' titles, no trailing comma",
       [](Transaction& t) {
         VLMAction parent = record(t, vlm_action_type::act_group);
         for (int i = 0; i < 2; ++i) record(t, vlm_action_type::archive).set_parent_action(parent);
         return parent;
       },
       group + " " + archive + ", " + archive, std::nullopt, plain_state},
      {"failed with an empty error: no error part",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::archive, vlm_action_run_state::failed);
         // An empty text must count as no error, or the title would end in " - Error: ".
         action.set_action_error(std::string());
         return action;
       },
       archive, std::nullopt, " State: failed, Retryable: false, Run: true,"},
      {"failed with an error text",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::archive, vlm_action_run_state::failed);
         action.set_action_error(std::string("quota exceeded"));
         return action;
       },
       archive + " - Error: quota exceeded", std::nullopt, " State: failed, Retryable: false, Run: true,"},
      {"an error text on a record that did not fail is not shown",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::archive, vlm_action_run_state::done);
         action.set_action_error(std::string("old"));
         return action;
       },
       archive, std::nullopt, " State: done, Retryable: false, Run: true,"},
      {"undo and redo markers, in that order",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::archive);
         action.set_action_is_undo(1);
         action.set_action_is_redo(1);
         return action;
       },
       archive + " (Undo) (Redo)", std::nullopt, plain_state},
      {"one thread: its subject and no count",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::archive);
         action.add_to_action_threads(thread_with_subject(t, "Lunch"));
         return action;
       },
       archive, "Lunch", plain_state},
      {"three threads: the count",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::archive);
         // The description takes the subject of the first thread, "One", while the count of three
         // goes into the info line.
         for (const char* subject : {"One", "Two", "Three"}) action.add_to_action_threads(thread_with_subject(t, subject));
         return action;
       },
       archive, "One", " Threads: 3" + plain_state},
      {"messages only: the message's subject and its type",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::trash);
         VLMMessage message = VLMMessage::create(t);
         message.set_subject(std::string("Invoice"));
         action.add_to_action_messages(message);
         return action;
       },
       trash, "Invoice, Type: Message", plain_state},
      {"a thread without a subject falls back to the draft",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::send_draft);
         // The thread has a message but no subject, so the search for a description goes on to the
         // draft, and ", Type: Draft" tells where the text came from.
         action.add_to_action_threads(thread_with_subject(t, std::nullopt));
         VLMLocalMessage draft = VLMLocalMessage::create(t);
         draft.set_subject(std::string("Notes"));
         action.set_draft(draft);
         return action;
       },
       title_of(vlm_action_type::send_draft), "Notes, Type: Draft", plain_state},
      {"a trash with empty folder lists: no Add or Remove part",
       [](Transaction& t) { return record(t, vlm_action_type::trash); }, trash, std::nullopt, plain_state},
      {"folders added and removed: each after a blank and before \", \", the last blank taken off",
       [](Transaction& t) {
         // Each name is written as blank, name, comma, blank. "Remove:" thus grows to "Remove:
         // Inbox,  Starred, " with two blanks between the names, and only the very last blank
         // goes, because the state part brings its own.
         VLMAction action = record(t, vlm_action_type::move_to);
         action.add_to_action_folders_add(folder(t, folder_type::spam));
         action.add_to_action_folders_remove(folder(t, folder_type::inbox));
         action.add_to_action_folders_remove(folder(t, folder_type::starred));
         return action;
       },
       title_of(vlm_action_type::move_to), std::nullopt, "Add: Spam, Remove: Inbox,  Starred," + plain_state},
      {"Inbox added, two retries, three threads, failed, retryable, may run, no date",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::move_to_inbox, vlm_action_run_state::failed);
         action.add_to_action_folders_add(folder(t, folder_type::inbox));
         action.set_action_retry(2);
         // These threads are given no messages, so there is no subject to describe the row by, but
         // they still count in " Threads: 3".
         for (int i = 0; i < 3; ++i) action.add_to_action_threads(VLMThread::create(t));
         action.set_action_is_retryable(1);
         return action;
       },
       title_of(vlm_action_type::move_to_inbox), std::nullopt,
       "Add: Inbox, Retry: 2 Threads: 3 State: failed, Retryable: true, Run: true,"},
      {"a stopped record and a state out of range (read as created)",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::archive);
         // 9 lies beyond the last state, 5, and must read as created. The no-run flag is shown
         // reversed: 1 gives "Run: false".
         action.set_action_run_state(9);
         action.set_action_no_run(1);
         return action;
       },
       archive, std::nullopt, " State: created, Retryable: false, Run: false,"},
      {"a type text that names no type",
       [](Transaction& t) {
         VLMAction action = record(t, vlm_action_type::archive);
         action.set_action_type(std::string("action_unheard_of"));
         return action;
       },
       title_of(vlm_action_type::none), std::nullopt, plain_state},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The row's texts are built in the transaction that makes the record; only the finished texts
    // leave it.
    const VLMActionRowTexts texts =
        stack->perform_sync([&](Transaction& t) { return vlm_action_row_texts(c.make(t), *formatter); });
    EXPECT_EQ(texts.title, c.title);
    EXPECT_EQ(texts.description, c.description);
    EXPECT_EQ(texts.info, c.info);
  }
}

TEST_F(ActionRowTextsTest, TheRunStatesAsTheWindowSpellsThem) {
  // The names are compared letter for letter, so a new spelling in the window needs the same
  // change here. The -1 checks the lower edge of the range, as the 9 in the cases above checks the
  // upper.
  const std::vector<std::pair<std::int16_t, std::string>> names = {
      {0, "created"}, {1, "running"}, {2, "retryng"}, {3, "done"}, {4, "failed"}, {5, "canceled"}, {-1, "created"}};
  for (const auto& [state, name] : names) EXPECT_EQ(vlm_action_run_state_name(state), name) << state;
}

TEST_F(ActionRowTextsTest, ADatedRecordEndsWithItsDateInTheSharedStyle) {
  // Read once and used for both the record and the expected text; two readings could fall into
  // different seconds.
  const auto date = now();
  const std::string info = stack->perform_sync([&](Transaction& t) {
    VLMAction action = record(t, vlm_action_type::archive, vlm_action_run_state::done);
    action.set_date(date);
    // Asks for the info line alone. The date comes after the comma that otherwise ends the line
    // and adds none of its own.
    return vlm_action_info(action, *formatter);
  });
  EXPECT_EQ(info, " State: done, Retryable: false, Run: true, Date: " + formatter->string_from_date(date));
}

}  // namespace
