// A process killed (SIGKILL) in the middle of saving a 1 MB draft with attachments leaves the
// store with the draft as one committed save wrote it, and every attachment row with its file.
// The saving process is this test program again, started with a folder to work in.
#include "Drafts/Save/VLMComposerMessageDraftUpdateDataOperation.h"
#include "Core/Config/VLMConfig.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/KillTestStore.h"
#include "support/SelfChild.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nova::data::Transaction;

// Carries the folder from the killing test to its child process. Unset, ChildSavesInALoop skips
// itself, so an ordinary run of the program does not enter the endless loop.
constexpr const char* child_variable = "NOVA_DRAFT_SAVE_CHILD";
constexpr const char* draft_zguid = "7d1c2e40-0000-4000-8000-00000000d0af";

// A body of about 1 MB whose first and last words carry the save's number.
std::string body_of(int save) {
  std::string html = "<p>BEGIN-" + std::to_string(save) + "</p>";
  while (html.size() < (1u << 20)) html += "<p>A line of the draft being written again and again.</p>";
  // The closing marker goes in after all the filler, so a cut-off text, or one mixed from two
  // saves, shows as two different numbers.
  return html + "<p>END-" + std::to_string(save) + "</p>";
}

// The number after `marker` in the text, or -1.
int number_after(const std::string& text, const std::string& marker) {
  // atoi stops at the first character that is no digit, so BEGIN-12 followed by a closing tag
  // gives 12. A missing marker gives -1, which stays apart from save 0.
  const std::size_t at = text.find(marker);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + marker.size());
}

VLMLocalMessage the_draft(Transaction& t) {
  return VLMLocalMessage::fetch_one(t, VLMLocalMessage::request().where(nova::data::Key("zguid") == std::string(draft_zguid)));
}

// The child's loop: save after save, each announced on stdout just before it is queued.
void save_forever(const fs::path& folder) {
  auto stack = nova::test::open_kill_test_store(folder);
  nova::data::Stack::set_default_stack(stack);
  nova::OperationQueue queue("composer_queue", 1);
  for (int save = 1;; ++save) {
    // Each save starts from the draft as stored, and each attachment takes along the zguid of its
    // existing row.
    auto model = stack->perform_read([&](Transaction& t) {
      const VLMLocalMessage draft = the_draft(t);
      auto made = VLMComposerProxyMessage::init_with_draft(draft);
      for (const VLMAttachment& stored : draft.attachments()) {
        made->attachments().push_back(VLMComposerAttachment::init_with_url(
            VLMPathUtility::get_attachment_path(stored), false, true, "", false, stored.zguid()));
      }
      return made;
    });
    model->set_html(body_of(save));
    // Odd saves add a file and even ones drop the last, but not the only one. From one attachment,
    // saves 1, 2 and 3 give 2, 1 and 2. Every new child counts from 1 again, so a round killed
    // after save 1 was committed leaves 2, and the next round's first save makes 3.
    if (save % 2 == 1) {
      // A new file each time, under a name of its own.
      const fs::path extra =
          folder / "source" / ("extra-" + std::to_string(::getpid()) + "-" + std::to_string(save) + ".txt");
      nova::test::write_file(extra, std::string(200'000, 'x'));
      model->attachments().push_back(VLMComposerAttachment::init_with_url(extra, false, true));
    } else if (model->attachments().size() > 1) {
      model->attachments().pop_back();
    }
    auto info = std::make_shared<VLMLocalMessageInfo>();
    info->draft_guid = draft_zguid;
    auto operation = std::make_shared<VLMComposerMessageDraftUpdateDataOperation>();
    operation->draft_info = info;
    operation->composer_message = model;
    std::printf("saving %d\n", save);
    // Output that does not go to a terminal is buffered in blocks; unflushed, the line would not
    // reach the parent before the save.
    std::fflush(stdout);
    queue.add_operation(operation);
    // The next announcement thus means that this save is over: on reading "saving 3" the parent
    // knows that saves 1 and 2 have ended.
    operation->wait_until_finished();
  }
}

TEST(DraftSaveKillTest, ChildSavesInALoop) {
  const char* folder = std::getenv(child_variable);
  if (!folder) GTEST_SKIP() << "run by KilledMidSaveLeavesACommittedDraft";
  save_forever(folder);
}

TEST(DraftSaveKillTest, KilledMidSaveLeavesACommittedDraft) {
  nova::test::ScratchFolder scratch;
  const fs::path folder = scratch.path();
  {
    // The block ends this process's hold on the store before the first child opens the same
    // folder.
    auto stack = nova::test::open_kill_test_store(folder);
    stack->perform_sync([&](Transaction& t) {
      VLMAccount ann = VLMAccount::create(t);
      ann.set_mail(std::string("ann@example.org"));
      ann.set_accountType(raw_value(account_type::gmail));
      VLMLocalMessage draft = VLMLocalMessage::create(t);
      draft.set_zguid(std::string(draft_zguid));
      draft.set_local_draft(1);
      draft.set_sender(ann);
      draft.set_account(ann);
      draft.set_composerStyle(1);
      // Save 0 is what a child killed before its first commit leaves behind, hence the check for
      // at least 0 further down.
      draft.set_html(body_of(0));
      draft.set_attachmentCount(1);
      const fs::path source = folder / "source" / "kept.txt";
      nova::test::write_file(source, "kept");
      VLMLocalAttachment kept = VLMLocalAttachment::create(t);
      kept.set_message(draft);
      VLMAttachmentUtility::populate_local_attachment(kept, false, "", 4, "kept.txt", source);
      return 0;
    });
  }

  // All rounds work on the same folder, so each child starts from whatever the kill before it
  // left.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    nova::test::SelfChild child("DraftSaveKillTest.ChildSavesInALoop",
                                {std::string(child_variable) + "=" + folder.string()});
    ASSERT_TRUE(child.started());
    // Kill it as it starts its first, second or third save of this round.
    const int wanted = round % 3 + 1;
    // fclose also closes the descriptor under the stream; the duplicate leaves the child object's
    // own one open.
    FILE* lines = ::fdopen(::dup(child.output()), "r");
    int announced = 0;
    char line[128];
    // Other output of the test program is passed over. If the child ends early, fgets returns null
    // at the end of the output and the count stays short, which the assertion below reports.
    while (announced < wanted && std::fgets(line, sizeof line, lines)) {
      if (std::string(line).rfind("saving ", 0) == 0) ++announced;
    }
    child.kill();
    std::fclose(lines);
    ASSERT_EQ(announced, wanted) << "the saving process ended by itself";

    auto stack = nova::test::open_kill_test_store(folder);
    stack->perform_read([&](Transaction& t) {
      const VLMLocalMessage draft = the_draft(t);
      ASSERT_TRUE(draft);
      const std::string html = draft.html().value_or("");
      const int begin = number_after(html, "BEGIN-");
      EXPECT_GE(begin, 0);
      EXPECT_EQ(begin, number_after(html, "END-")) << "a save stored in part";
      const auto attachments = draft.attachments();
      EXPECT_GE(attachments.size(), 1u);
      // The stored count and the attachment rows belong to one save, so a kill must not leave them
      // apart.
      EXPECT_EQ(static_cast<long long>(draft.attachmentCount()), static_cast<long long>(attachments.size()));
      for (const VLMAttachment& attachment : attachments)
        EXPECT_TRUE(fs::exists(VLMPathUtility::get_attachment_path(attachment)))
            << VLMPathUtility::get_attachment_path(attachment) << " downloaded " << attachment.downloaded();
    });
  }
}

}  // namespace
