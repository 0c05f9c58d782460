// A composer killed (SIGKILL) between two auto-saves: its draft, opened again as a composer opens
// it, has the body of the last auto-save and every attachment with its bytes. The composer runs
// in a process of its own, this test program started again with a folder to work in; it reopens
// the draft of the last round, attaches one more file, types and auto-saves on its test clock,
// types once more without saving, and is killed.
#include "ComposerHarness.h"

#include "Composer/Attachments/VLMComposerAttachmentViewController.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/UI/Alert.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/KillTestStore.h"
#include "support/SelfChild.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nova::data::Transaction;

constexpr const char* child_folder_variable = "NOVA_COMPOSER_KILL_FOLDER";
constexpr const char* child_round_variable = "NOVA_COMPOSER_KILL_ROUND";
constexpr const char* draft_zguid = "3b9d7a52-0000-4000-8000-00000000c0de";

VLMLocalMessage the_draft(Transaction& t) {
  return VLMLocalMessage::fetch_one(t, VLMLocalMessage::request().where(nova::data::Key("zguid") == std::string(draft_zguid)));
}

// The round's file: its name and bytes tell the rounds apart.
std::string file_name_of(int round) { return "round-" + std::to_string(round) + ".bin"; }
std::string bytes_of(int round) { return std::string(150'000 + round, static_cast<char>('a' + round)); }
// The auto-saves of a round: one, two or three, so that a file attached in the round is stored
// by more than one save in most rounds.
int saves_of(int round) { return round % 3 + 1; }
std::string saved_words(int round, int save) { return "<p>SAVED-" + std::to_string(round) + "-" + std::to_string(save) + "</p>"; }
std::string unsaved_words(int round) { return "<p>UNSAVED-" + std::to_string(round) + "</p>"; }

// A line for the test, on stdout (where the test reads them).
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The child's round: the draft in a composer, one more file, the round's auto-saves, the last
// words typed and left unsaved; then it waits to be killed. A step that fails says so and ends
// the process.
void compose_and_wait(const fs::path& folder, int round) {
  const auto fail = [](const std::string& what) {
    say("failed " + what);
    std::_Exit(2);
  };
  if (!nova::test::gtk_ready()) fail("no display");
  auto stack = nova::test::open_kill_test_store(folder);
  nova::data::Stack::set_default_stack(stack);
  const nova::data::ObjectId draft = stack->perform_read([](Transaction& t) { return the_draft(t).object_id(); });
  auto clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock(clock);
  nova::ui::set_alert_responder([](const nova::ui::AlertContent& content, bool) {
    say("alert " + content.message + " " + content.detail);
    return -1;
  });
  // Each auto-save asks for its upload once the draft is stored; the upload answers at once.
  int uploads = 0;
  ComposerHarness harness;
  harness.set_up(folder / "RenderComposer", std::make_shared<nova::ScriptedNetworkMonitor>(true),
                 [&uploads](VLMActionCommand command) {
                   if (command.action_type == vlm_action_type::update_draft) ++uploads;
                   if (command.block) command.block(std::nullopt);
                 });
  auto manager = std::make_shared<VLMComposerMacManager>();
  std::vector<ComposerHarness::Composer> seen;
  manager->open_composer(draft);
  const auto composer = ComposerHarness::wait_for_new(*manager, seen);
  if (!composer) fail("no composer");
  if (!composer->attachment_strip()->add_external_attachment(folder / "source" / file_name_of(round))) fail("attach");
  for (int save = 1; save <= saves_of(round); ++save) {
    ComposerHarness::edit(composer, saved_words(round, save));
    clock->advance(VLMComposerViewController::auto_save_interval);
    if (!nova::test::wait_until([&] {
          return uploads == save && !composer->auto_saving && VLMComposerViewController::pending_saves() == 0;
        }))
      fail("save " + std::to_string(save));
  }
  say("saved " + std::to_string(saves_of(round)));
  ComposerHarness::edit(composer, unsaved_words(round));
  if (!composer->composer_message()->is_modified()) fail("the last words did not change the message");
  say("typed");
  for (;;) ::pause();
}

// The child's stdout, line by line.
class ChildLines {
 public:
  explicit ChildLines(int fd) : fd_(fd) {}
  // Reads until a line is `wanted` (true), the child ends or says it failed, or nothing comes
  // for a long while (a hang); what was read is kept in `said`.
  bool read_until(const std::string& wanted) {
    for (;;) {
      for (std::size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        said += line + "\n";
        if (line == wanted) return true;
        if (line.rfind("failed ", 0) == 0) return false;
      }
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 120'000) <= 0) return false;
      char buffer[4096];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  std::string said;

 private:
  int fd_;
  std::string pending_;
};

TEST(ComposerKillTest, ChildComposesThenWaits) {
  const char* folder = std::getenv(child_folder_variable);
  const char* round = std::getenv(child_round_variable);
  if (!folder || !round) GTEST_SKIP() << "run by KilledBetweenAutoSavesOpensWithTheLastSaveAndItsFiles";
  compose_and_wait(folder, std::atoi(round));
}

TEST(ComposerKillTest, KilledBetweenAutoSavesOpensWithTheLastSaveAndItsFiles) {
  ASSERT_TRUE(nova::test::gtk_ready()) << "no display";
  nova::test::ScratchFolder scratch;
  const fs::path folder = scratch.path();
  constexpr int rounds = 4;
  for (int round = 1; round <= rounds; ++round) nova::test::write_file(folder / "source" / file_name_of(round), bytes_of(round));
  {
    auto stack = nova::test::open_kill_test_store(folder);
    stack->perform_sync([&](Transaction& t) {
      VLMAccount ann = VLMAccount::create(t);
      ann.set_mail(std::string("ann@example.org"));
      ann.set_name(std::string("Ann"));
      ann.set_accountType(raw_value(account_type::gmail));
      ann.set_accountState(raw_value(account_state::enabled));
      VLMFolder drafts = VLMFolder::create(t);
      drafts.set_folderType(raw_value(folder_type::draft));
      drafts.set_account(ann);
      VLMLocalMessage draft = VLMLocalMessage::create(t);
      draft.set_zguid(std::string(draft_zguid));
      draft.set_local_draft(1);
      draft.set_local_editing_draft(1);
      draft.set_sender(ann);
      draft.set_account(ann);
      draft.add_to_folders(drafts);
      draft.set_composerStyle(1);
      draft.set_composerType(raw_value(composer_type::editor));
      draft.set_subject(std::string("Killed"));
      draft.set_html(std::string("<p>First words</p>"));
      return 0;
    });
  }

  const std::string saved_render = VLMConfig::shared().app_html_composer_path.value_or("");
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE(round);
    nova::test::SelfChild child("ComposerKillTest.ChildComposesThenWaits",
                                {std::string(child_folder_variable) + "=" + folder.string(),
                                 std::string(child_round_variable) + "=" + std::to_string(round)});
    ASSERT_TRUE(child.started());
    ChildLines lines(child.output());
    const bool saved = lines.read_until("saved " + std::to_string(saves_of(round)));
    const bool typed = saved && lines.read_until("typed");
    child.kill();
    ASSERT_TRUE(typed) << "the composing process stopped short:\n" << lines.said;

    // Opened again as a composer opens its draft.
    auto stack = nova::test::open_kill_test_store(folder);
    VLMConfig::shared().app_html_composer_path = (folder / "Reopened").string();
    std::shared_ptr<VLMComposerProxyMessage> reopened;
    ASSERT_NO_THROW(reopened = stack->perform_read([&](Transaction& t) {
      return VLMComposerProxyMessageUtility::create_composer_message(the_draft(t));
    }));
    VLMConfig::shared().app_html_composer_path = saved_render;
    const std::string& html = reopened->html();
    EXPECT_NE(html.find(saved_words(round, saves_of(round))), std::string::npos) << "the last save's words";
    EXPECT_EQ(html.find(unsaved_words(round)), std::string::npos) << "words that were never saved";
    std::map<std::string, std::string> files, expected;
    for (const VLMComposerAttachment& attachment : reopened->attachments())
      files[attachment.name] = nova::test::read_file(attachment.local_url);
    for (int earlier = 1; earlier <= round; ++earlier) expected[file_name_of(earlier)] = bytes_of(earlier);
    EXPECT_EQ(files.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      EXPECT_TRUE(files.count(name)) << name << " is missing";
      EXPECT_TRUE(files[name] == bytes) << name << " holds " << files[name].size() << " other bytes";
    }
  }
}

}  // namespace
