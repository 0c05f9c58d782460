// A store with one Gmail account (Ann: Inbox, Drafts, a message to answer) as the default
// stack, a composer manager of the test's own, the test editor pane, a clock the test moves, a
// scripted network, and the alerts and draft actions the composers ask for, recorded.
#pragma once

#include "ComposerHarness.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Composer/Window/VLMComposerWindowController.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/StoreFixture.h"
#include "Toolkit/Windows/VLMWindowState.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Stands the composers on real store objects while replacing what surrounds them, so a test
// decides when time passes, how an alert is answered and when a draft action finishes. SetUp fills
// the store and installs the replacements; launch and open_draft then go through the manager and
// wait for the new composer. A test edits through the pane, moves the clock with tick, waits with
// saves_done and reads the result with stored_html. The draft id links these steps, as opening a
// composer points it at the message that stored_html later reads. Some replacements are
// process-wide, so TearDown has to undo them for the next test.
class ComposerFixture : public VLMStoreFixture {
 protected:
  using Transaction = nova::data::Transaction;
  using ObjectId = nova::data::ObjectId;

  struct Alert {
    std::string message;
    std::string detail;
    // True when the alert was asked for with a parent window.
    bool sheet = false;
  };

  void SetUp() override {
    ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    // Kept so that TearDown can put the shared configuration back; until then file paths lie in
    // this test's own folder.
    saved_files = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
    stack->perform_sync([&](Transaction& t) {
      VLMAccount ann = VLMAccount::create(t);
      ann.set_mail(std::string("ann@example.org"));
      ann.set_name(std::string("Ann"));
      ann.set_accountType(raw_value(account_type::gmail));
      ann.set_accountState(raw_value(account_state::enabled));
      ann.set_order(1);
      // Only ids leave the transaction; later code looks the objects up again by id in a
      // transaction of its own.
      account = ann.object_id();
      inbox = add_folder(t, ann, folder_type::inbox);
      drafts = add_folder(t, ann, folder_type::draft);
      VLMMessage source = VLMMessage::create(t);
      source.set_account(ann);
      source.add_to_folders(VLMFolder(t.object(inbox)));
      source.set_subject(std::string("Plan"));
      VLMAddress from = VLMAddress::create(t);
      from.set_mail(std::string("bob@example.org"));
      source.set_from(from);
      VLMThread thread = VLMThread::create(t);
      thread.set_account(ann);
      source.set_thread(thread);
      answered = source.object_id();
    });
    use_clock.emplace(clock);
    network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
    harness.set_up(folder.path() / "RenderComposer", network, [this](VLMActionCommand command) {
      // Recorded before the block is looked at, so commands without a completion block are listed
      // too.
      commands.push_back(command);
      if (!command.block) return;
      if (hold_actions) {
        // The action stays unfinished until the test calls the held block itself, with an error or
        // with nullopt for success.
        held_blocks.push_back(command.block);
      } else {
        // Success is reported at once, inside the composer's own call, not later from the main
        // queue.
        command.block(std::nullopt);
      }
    });
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool has_parent) {
      alerts.push_back({content.message, content.detail, has_parent});
      // Answers are used up in order, one for each alert: with {1, 0} the first alert gets 1, the
      // second 0, and any later one -1.
      const int button = answers.empty() ? -1 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return button;
    });
  }

  void TearDown() override {
    // Composers close first, while the manager, clock, alert responder and default stack they may
    // use are still in place. The drain then runs what closing queued, before those are taken
    // away.
    ComposerHarness::close_all(*manager);
    nova::drain_main_queue();
    seen.clear();
    manager.reset();
    harness.tear_down();
    nova::ui::set_alert_responder(nullptr);
    use_clock.reset();
    VLMConfig::shared().app_file_path = saved_files;
    nova::data::Stack::set_default_stack(nullptr);
  }

  static ObjectId add_folder(Transaction& t, const VLMAccount& owner, folder_type type) {
    VLMFolder f = VLMFolder::create(t);
    f.set_folderType(raw_value(type));
    f.set_account(owner);
    return f.object_id();
  }

  // Opens a composer through the manager as a compose command does and waits for its window.
  std::shared_ptr<VLMComposerViewController> launch(composer_type type) {
    VLMComposerInfo info;
    stack->perform_read([&](Transaction& t) {
      info.selected_folder = VLMShadowRef<VLMFolder>(VLMFolder(t.object(inbox)));
      // A new message answers nothing, so its reply reference stays unset; every other type gets
      // Bob's message.
      if (type != composer_type::new_message) info.reply_message = VLMShadowRef<VLMMessage>(VLMMessage(t.object(answered)));
      return 0;
    });
    info.type = type;
    // Counted before the launch, so that the wait can tell the new composer from those already
    // open.
    const std::size_t before = manager->composers().size();
    manager->launch_composer(info);
    return wait_for_composer(before);
  }

  // A stored local draft of Ann's in Drafts, re-opened for editing in a composer.
  std::shared_ptr<VLMComposerViewController> open_draft(const std::string& gmail_draft_id = "") {
    draft = stack->perform_sync([&](Transaction& t) {
      VLMLocalMessage d = VLMLocalMessage::create(t);
      // The id is fixed, so a second call in the same test stores another message with the same
      // zguid.
      d.set_zguid(std::string("5f0e3c1a-0000-4000-8000-000000000001"));
      d.set_local_draft(1);
      d.set_local_editing_draft(1);
      d.set_sender(VLMAccount(t.object(account)));
      d.set_account(VLMAccount(t.object(account)));
      d.add_to_folders(VLMFolder(t.object(drafts)));
      d.set_composerStyle(1);
      d.set_composerType(raw_value(composer_type::editor));
      d.set_subject(std::string("Kept"));
      d.set_html(std::string("<p>Kept words</p>"));
      // Left unset for the default empty argument, which gives a draft with no Gmail message id.
      if (!gmail_draft_id.empty()) d.set_draft_gmailMessageId(gmail_draft_id);
      return d.object_id();
    });
    const std::size_t before = manager->composers().size();
    manager->open_composer(draft);
    return wait_for_composer(before);
  }

  std::shared_ptr<VLMComposerViewController> wait_for_composer(std::size_t before) {
    auto found = ComposerHarness::wait_for_new(*manager, seen, before);
    // Follows the composer's own draft when it has a monitor; otherwise, or when no composer came,
    // the earlier id stays.
    if (found) draft = found->draft_monitor ? found->draft_monitor->object() : draft;
    return found;
  }

  ComposerTestPane& pane_of(const std::shared_ptr<VLMComposerViewController>& composer) {
    return ComposerHarness::pane_of(composer);
  }
  void edit(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& words) {
    ComposerHarness::edit(composer, words);
  }

  void tick() {
    // Moves exactly one auto-save interval, then runs what that queued on the main queue. It does
    // not wait for a save to finish; saves_done does.
    clock->advance(VLMComposerViewController::auto_save_interval);
    nova::drain_main_queue();
  }

  // The recorded draft actions of that type.
  std::vector<VLMActionCommand> commands_of(vlm_action_type type) const {
    std::vector<VLMActionCommand> found;
    for (const auto& command : commands)
      if (command.action_type == type) found.push_back(command);
    return found;
  }

  // Waits until no composer save is on its way and the main queue has run what followed.
  bool saves_done() {
    // The count belongs to the class, not to one composer, so this waits for the saves of all of
    // them. The queue is drained even when the wait fails.
    const bool done = nova::test::wait_until([] { return VLMComposerViewController::pending_saves() == 0; });
    nova::drain_main_queue();
    return done;
  }

  std::string stored_html() {
    return stack->perform_read([&](Transaction& t) {
      const VLMLocalMessage d = VLMLocalMessage::cast(t.object(draft));
      // Tells a deleted draft, "<gone>", from one that exists without html, which gives an empty
      // string.
      return d ? d.html().value_or("") : std::string("<gone>");
    });
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::optional<nova::ScopedClock> use_clock;
  std::shared_ptr<nova::ScriptedNetworkMonitor> network;
  std::shared_ptr<VLMComposerMacManager> manager = std::make_shared<VLMComposerMacManager>();
  ComposerHarness harness;
  // Refers to the harness's own list, so harness has to be declared before it.
  std::vector<std::shared_ptr<ComposerTestPane>>& panes = harness.panes;
  std::vector<std::shared_ptr<VLMComposerViewController>> seen;
  std::vector<VLMActionCommand> commands;
  // Read as each command arrives: turning it off later does not run the blocks already held.
  bool hold_actions = false;
  std::vector<std::function<void(const std::optional<VLMError>&)>> held_blocks;
  std::vector<Alert> alerts;
  std::vector<int> answers;
  ObjectId account, inbox, drafts, answered, draft;
  std::optional<std::string> saved_files;
};
