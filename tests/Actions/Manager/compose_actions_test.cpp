// The compose commands through a recording composer launcher and attachment fetcher: the
// composer type, the message worked on, the fetching view, and the guards of draft editing.
#include "ActionManagerFixture.h"
#include "Actions/Manager/VLMActionComposeActions.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/UI/Alert.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Writes the visible steps into one list, so that a test can compare their order and not just
// their number. The launched infos are kept beside it for checks of the composer's type and
// message.
class RecordingComposerLauncher : public VLMComposerLauncher {
 public:
  void launch_composer(const VLMComposerInfo& info) override {
    events.push_back("composer");
    launched.push_back(info);
  }
  View show_fetching_view() override {
    events.push_back("fetching view");
    // Any non-null view will do: delay_then_continue() tells by it whether a view was there to
    // close.
    return std::make_shared<int>(1);
  }
  void delay_then_continue(const View& view, std::function<void()> continuation) override {
    events.push_back(view ? "close view" : "close nothing");
    // Continues at once, without the delay, so no test has to wait for a timer.
    continuation();
  }
  draft_shown bring_forward_composer_of(const std::string& zguid) override {
    if (zguid != shown_zguid) return draft_shown::none;
    events.push_back("brought forward");
    return draft_shown::brought_forward;
  }
  std::vector<std::string> events;
  std::vector<VLMComposerInfo> launched;
  std::string shown_zguid;
};

// Answers each fetch inside the call, with the error the test has set or with none for success,
// and counts the calls.
class RecordingAttachmentFetcher : public VLMAttachmentFetcher {
 public:
  void fetch_message_attachments(const VLMShadowRef<VLMMessage>&, Completion completion) override {
    ++fetches;
    completion(error);
  }
  int fetches = 0;
  std::optional<VLMError> error;
};

// Puts the real compose actions in place of the recording router. A command then goes through
// run_action() and the compose actions to the recording launcher and fetcher, which are the last
// stop instead of windows and network.
class ComposeActionsFixture : public VLMActionManagerFixture {
 protected:
  void SetUp() override {
    VLMActionManagerFixture::SetUp();
    // Takes the manager by reference, so the base SetUp() must have made it first.
    compose = std::make_shared<VLMActionComposeActions>(*manager, selection, &preferences);
    manager->set_compose_router(compose);
    VLMComposerLauncher::install(launcher);
    VLMAttachmentFetcher::install(fetcher);
    // Answers every alert with 0 and keeps its text as "message / detail", with " (sheet)" added
    // when the alert has a parent window.
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool has_parent) {
      alerts.push_back(content.message + " / " + content.detail + (has_parent ? " (sheet)" : ""));
      return 0;
    });
    select(folder_type::inbox);
  }
  void TearDown() override {
    // The responder refers to this fixture and is installed for the whole process, as are the
    // launcher and the fetcher; all three are taken out before the next test.
    nova::ui::set_alert_responder(nullptr);
    VLMComposerLauncher::install(nullptr);
    VLMAttachmentFetcher::install(nullptr);
    VLMActionManagerFixture::TearDown();
  }

  // Runs the command through the manager; the request's answer.
  std::optional<VLMError> run(vlm_action_type type, std::function<void(VLMActionCommand&)> more = nullptr) {
    VLMActionCommand command;
    command.action_type = type;
    std::optional<VLMError> answer;
    bool answered = false;
    // The block writes to locals of this call, so the answer has to arrive within the single drain
    // below. An answer that needs more turns of the main queue fails the answered check.
    command.block = [&](const std::optional<VLMError>& error) {
      answer = error;
      answered = true;
    };
    // Runs last, so a test can add a message or threads to the command, or replace what was set
    // above.
    if (more) more(command);
    manager->run_action(std::move(command));
    nova::drain_main_queue();
    EXPECT_TRUE(answered);
    return answer;
  }
  // Runs the main queue until it stays empty (an edit hops over it three times).
  static void drain() {
    while (nova::drain_main_queue() > 0) {
    }
  }
  VLMShadowRef<VLMMessage> inbox_message(bool with_undownloaded_attachment = false) {
    return stack->perform_sync([&](Transaction& t) {
      VLMMessage m = add_thread(t, alice, {folder_type::inbox}).messages().front();
      if (with_undownloaded_attachment) {
        VLMAttachment a = VLMAttachment::create(t);
        a.set_downloaded(0);
        a.set_message(m);
      }
      return VLMShadowRef<VLMMessage>(m);
    });
  }
  VLMShadowRef<VLMMessage> local_draft(std::string* zguid) {
    return stack->perform_sync([&](Transaction& t) {
      VLMThread thread = add_thread(t, alice, {folder_type::draft}, false, 0);
      VLMMessage m = add_message(t, alice, thread, {folder_type::draft}, true);
      *zguid = m.zguid();
      return VLMShadowRef<VLMMessage>(m);
    });
  }

  // Handed to the compose actions by address, and declared before them because members are
  // destroyed in reverse order.
  VLMPreferenceData preferences;
  std::shared_ptr<VLMActionComposeActions> compose;
  std::shared_ptr<RecordingComposerLauncher> launcher = std::make_shared<RecordingComposerLauncher>();
  std::shared_ptr<RecordingAttachmentFetcher> fetcher = std::make_shared<RecordingAttachmentFetcher>();
  std::vector<std::string> alerts;
};

TEST_F(ComposeActionsFixture, ReplyFollowsTheAlwaysReplyAllPreference) {
  const VLMShadowRef<VLMMessage> message = inbox_message();
  // The case without a value comes first, because a value once set stays for the later rounds.
  // Unset and 0 both give a plain reply, 1 gives a reply to all.
  const std::vector<std::pair<std::optional<int64_t>, composer_type>> cases = {
      {std::nullopt, composer_type::reply}, {int64_t{0}, composer_type::reply}, {int64_t{1}, composer_type::reply_all}};
  for (const auto& [value, expected] : cases) {
    if (value) preferences.set_value("pref_always_reply_all", *value);
    EXPECT_FALSE(run(vlm_action_type::reply, [&](VLMActionCommand& c) { c.compose_message = message; }));
    ASSERT_FALSE(launcher->launched.empty());
    EXPECT_EQ(launcher->launched.back().type, expected);
    EXPECT_EQ(launcher->launched.back().reply_message.id(), message.id());
  }
}

TEST_F(ComposeActionsFixture, AReplyNamingAThreadAnswersItsRowsMessageInTheFolder) {
  VLMShadowRef<VLMThread> thread;
  VLMShadowRef<VLMMessage> shown;
  stack->perform_sync([&](Transaction& t) {
    VLMThread made = add_thread(t, alice, {folder_type::inbox}, false, 2);
    thread = VLMShadowRef<VLMThread>(made);
    // The expected message is the one held by the thread's sort row for the Inbox, not simply the
    // first or last of the thread.
    shown = VLMShadowRef<VLMMessage>(VLMThreadUtility::get_thread_sort(made, alice.folder(t, folder_type::inbox)).message());
  });
  ASSERT_TRUE(shown);
  EXPECT_FALSE(run(vlm_action_type::reply, [&](VLMActionCommand& c) { c.threads = VLMActionManager::ThreadRefs{thread}; }));
  ASSERT_EQ(launcher->launched.size(), 1u);
  EXPECT_EQ(launcher->launched[0].reply_message.id(), shown.id());
  EXPECT_EQ(launcher->launched[0].selected_folder.id(), selection->folder().id());
}

// A failed fetch does not stop the forward: in both rounds the fetching view is shown, then
// closed, then the composer opens, and the command is answered without an error.
TEST_F(ComposeActionsFixture, AForwardFetchesUndownloadedAttachmentsFirstEvenWhenTheFetchFails) {
  for (bool fails : {false, true}) {
    // The launcher serves both rounds, so the steps of the first are dropped before the second.
    launcher->events.clear();
    fetcher->error = fails ? std::optional(VLMError(data_error::missing_message)) : std::nullopt;
    const VLMShadowRef<VLMMessage> message = inbox_message(true);
    EXPECT_FALSE(run(vlm_action_type::forward, [&](VLMActionCommand& c) { c.compose_message = message; }));
    nova::drain_main_queue();
    EXPECT_EQ(launcher->events, (std::vector<std::string>{"fetching view", "close view", "composer"})) << fails;
    EXPECT_EQ(launcher->launched.back().type, composer_type::forward);
  }
  launcher->events.clear();
  const VLMShadowRef<VLMMessage> plain = inbox_message(false);
  EXPECT_FALSE(run(vlm_action_type::forward, [&](VLMActionCommand& c) { c.compose_message = plain; }));
  EXPECT_EQ(launcher->events, std::vector<std::string>{"composer"});
  // One fetch for each round of the loop; the message without attachments opened its composer
  // without asking the fetcher.
  EXPECT_EQ(fetcher->fetches, 2);
}

TEST_F(ComposeActionsFixture, ComposeIgnoresThreadsAndAMissingMessageIsAnError) {
  VLMShadowRef<VLMThread> thread;
  stack->perform_sync([&](Transaction& t) { thread = VLMShadowRef<VLMThread>(add_thread(t, alice, {folder_type::inbox})); });
  // A new message answers nothing, so the thread named here must not turn up as its reply message.
  EXPECT_FALSE(run(vlm_action_type::compose, [&](VLMActionCommand& c) { c.threads = VLMActionManager::ThreadRefs{thread}; }));
  ASSERT_EQ(launcher->launched.size(), 1u);
  EXPECT_EQ(launcher->launched[0].type, composer_type::new_message);
  EXPECT_FALSE(launcher->launched[0].reply_message);

  nova::test::LogCapture log;
  // Neither a message nor a thread is named and the fixture's selection is empty, so there is
  // nothing to reply to. The command ends with the error, a log line and no further composer.
  const std::optional<VLMError> error = run(vlm_action_type::reply);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(draft_error::missing_composer_message));
  EXPECT_NE(log.text().find("no message for run_compose_action"), std::string::npos);
  EXPECT_EQ(launcher->launched.size(), 1u);
}

TEST_F(ComposeActionsFixture, ADraftBeingSentIsRefusedUntilItsBatchHasEnded) {
  auto [send, zguid] = send_record(false);
  // send_record() gives the draft's zguid, so the message is looked up by it. The copy z is needed
  // because a lambda cannot capture a structured binding before C++20.
  const VLMShadowRef<VLMMessage> draft = stack->perform_read([&, z = zguid](Transaction& t) {
    return VLMShadowRef<VLMMessage>(
        VLMMessage::fetch(t, VLMMessage::request().where(nova::data::Key("zguid") == z).limit(1)).front());
  });
  // Without a request the run goes to the remote queue: both held, so the send cannot end
  // before the edit is tried.
  manager->sender_queue.set_suspended(true);
  manager->action_remote_queue.set_suspended(true);
  manager->run_actions({send}, nullptr);
  compose->edit_draft(draft);
  nova::drain_main_queue();
  // No " (sheet)" at the end: the alert was shown without a parent window.
  EXPECT_EQ(alerts, std::vector<std::string>{"Sending / The message is being sent"});
  EXPECT_TRUE(launcher->launched.empty());

  manager->sender_queue.set_suspended(false);
  manager->action_remote_queue.set_suspended(false);
  manager->sender_queue.wait_until_all_operations_are_finished();
  manager->action_remote_queue.wait_until_all_operations_are_finished();
  // The queues being finished is not taken as enough: the main queue is run until the guid has
  // left the set, since the edit is refused while it is listed.
  ASSERT_TRUE(nova::run_main_until([&] { return manager->sending_guids().empty(); }, std::chrono::seconds(30)));
  compose->edit_draft(draft);
  drain();
  // Still the one alert of the first try; the second edit opened the editor instead.
  EXPECT_EQ(alerts.size(), 1u);
  ASSERT_EQ(launcher->launched.size(), 1u);
  EXPECT_EQ(launcher->launched[0].type, composer_type::editor);
  EXPECT_EQ(launcher->launched[0].editing_message.id(), draft.id());
}

TEST_F(ComposeActionsFixture, ADraftAlreadyShownComesForwardAndANonDraftOpensTheEditor) {
  std::string zguid;
  const VLMShadowRef<VLMMessage> draft = local_draft(&zguid);
  launcher->shown_zguid = zguid;
  // Asking is not without effect: for a draft that is already shown the question itself brings its
  // composer forward, and the answer is false so that no second editor opens.
  EXPECT_FALSE(compose->can_open_draft(draft));
  EXPECT_EQ(launcher->events, std::vector<std::string>{"brought forward"});

  const VLMShadowRef<VLMMessage> message = inbox_message();
  EXPECT_TRUE(compose->can_open_draft(message));
  compose->edit_draft(message);
  drain();
  ASSERT_EQ(launcher->launched.size(), 1u);
  EXPECT_EQ(launcher->launched[0].type, composer_type::editor);
  // An empty reference is refused as well, and without an alert.
  EXPECT_FALSE(compose->can_open_draft({}));
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
