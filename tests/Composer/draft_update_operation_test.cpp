// The store step of a composer's save: the copy of the message written into its draft, its
// errors, and a failed save that keeps the files of the attachments it was about to drop.
#include "Drafts/Save/VLMComposerMessageDraftUpdateDataOperation.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Store/DataOperationFixture.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using nova::data::ObjectId;
using nova::data::Transaction;

constexpr const char* zguid = "7d1c2e40-0000-4000-8000-0000000000aa";

// Each test starts with one draft of ann's holding two attachments, and with bob's account as a
// sender that can be deleted. files and stored keep the order of creation: index 0 is kept.txt,
// index 1 dropped.txt.
class DraftUpdateOperationTest : public VLMDataOperationFixture {
 protected:
  void SetUp() override {
    VLMDataOperationFixture::SetUp();
    saved_files = VLMConfig::shared().app_file_path;
    // Points the process-wide file setting into the test's own folder before any attachment is
    // populated; TearDown puts the old value back.
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
    stack->perform_sync([&](Transaction& t) {
      VLMAccount ann = VLMAccount::create(t);
      ann.set_mail(std::string("ann@example.org"));
      ann.set_accountType(raw_value(account_type::gmail));
      VLMAccount bob = VLMAccount::create(t);
      bob.set_mail(std::string("bob@example.org"));
      bob.set_accountType(raw_value(account_type::gmail));
      other_sender = bob.object_id();
      VLMLocalMessage d = VLMLocalMessage::create(t);
      d.set_zguid(std::string(zguid));
      d.set_local_draft(1);
      d.set_sender(ann);
      d.set_account(ann);
      d.set_composerStyle(1);
      d.set_html(std::string("<p>Before</p>"));
      for (const char* name : {"kept.txt", "dropped.txt"}) {
        const fs::path source = folder.path() / "source" / name;
        nova::test::write_file(source, name);
        VLMLocalAttachment a = VLMLocalAttachment::create(t);
        a.set_message(d);
        VLMAttachmentUtility::populate_local_attachment(a, false, "", 4, name, source);
        files.push_back(VLMPathUtility::get_attachment_path(a));
        // The composer's side of the same attachment. It carries the row's zguid, which sets it
        // apart from a newly added file.
        stored.push_back(VLMComposerAttachment::init_with_url(files.back(), false, true, "", false, a.zguid()));
      }
      d.set_attachmentCount(2);
      draft = d.object_id();
      return 0;
    });
  }
  void TearDown() override {
    VLMConfig::shared().app_file_path = saved_files;
    VLMDataOperationFixture::TearDown();
  }

  std::shared_ptr<VLMComposerProxyMessage> model() {
    // Built anew from the stored draft on each call, so what a test changes on it reaches the
    // store only through save.
    return stack->perform_read([&](Transaction& t) { return VLMComposerProxyMessage::init_with_draft(VLMLocalMessage(t.object(draft))); });
  }
  std::shared_ptr<VLMLocalMessageInfo> info(std::int16_t end_editing = 0) {
    auto made = std::make_shared<VLMLocalMessageInfo>();
    made->draft_guid = zguid;
    made->end_editing = end_editing;
    return made;
  }
  // Runs the operation and gives its error, so an empty optional means the save went through. A
  // null message or info is handed on as it is.
  std::optional<VLMError> save(std::shared_ptr<VLMComposerProxyMessage> message,
                               std::shared_ptr<VLMLocalMessageInfo> draft_info) {
    auto op = std::make_shared<VLMComposerMessageDraftUpdateDataOperation>();
    op->composer_message = std::move(message);
    op->draft_info = std::move(draft_info);
    return run(op).error();
  }

  ObjectId draft, other_sender;
  std::vector<fs::path> files;
  std::vector<VLMComposerAttachment> stored;
  std::optional<std::string> saved_files;
};

TEST_F(DraftUpdateOperationTest, WritesTheMessageAndEndsTheEditingWhenAsked) {
  stack->perform_sync([&](Transaction& t) {
    // Set first, so that the 0 read back afterwards can only come from the save.
    VLMLocalMessage(t.object(draft)).set_local_editing_draft(1);
    return 0;
  });
  auto message = model();
  message->set_html("<p>After</p>");
  // Leaving dropped.txt out of the list is how it gets removed; the save must then delete both its
  // row and its file.
  message->attachments() = {stored.front()};
  EXPECT_FALSE(save(message, info(1)));
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage d(t.object(draft));
    // Looks for the word alone and not the whole text, so the test does not depend on the exact
    // markup stored around it.
    EXPECT_NE(d.html().value_or("").find("After"), std::string::npos);
    EXPECT_EQ(d.local_editing_draft(), 0);
    EXPECT_EQ(d.attachments().size(), 1u);
    return 0;
  });
  EXPECT_TRUE(fs::exists(files[0]));
  EXPECT_FALSE(fs::exists(files[1]));
}

TEST_F(DraftUpdateOperationTest, WithoutMessageInfoOrDraftItFails) {
  EXPECT_EQ(save(nullptr, info()), draft_error::missing_composer_message);
  EXPECT_EQ(save(model(), nullptr), draft_error::missing_draft);
  // An info whose zguid matches no draft ends in the same error as no info at all.
  auto elsewhere = info();
  elsewhere->draft_guid = "7d1c2e40-0000-4000-8000-0000000000bb";
  EXPECT_EQ(save(model(), elsewhere), draft_error::missing_draft);
}

TEST_F(DraftUpdateOperationTest, AFailedSaveKeepsTheFilesOfItsAttachments) {
  // The sender chosen in the window is gone by the time the save runs: the save fails after it
  // has dropped one attachment, and nothing of it may stay.
  auto message = model();
  // The sender is taken while bob's account still exists, and the account is deleted only after
  // that; the other way round there would be no account to build it from.
  stack->perform_read([&](Transaction& t) {
    message->set_sender(VLMComposerRenderSender::with_account(VLMAccount(t.object(other_sender))));
    return 0;
  });
  stack->perform_sync([&](Transaction& t) {
    t.delete_object(t.object(other_sender));
    return 0;
  });
  message->set_html("<p>After</p>");
  // Drops an attachment in the very save that fails, which shows whether its file is deleted
  // although the removal of its row does not last.
  message->attachments() = {stored.front()};
  EXPECT_EQ(save(message, info()), draft_error::missing_sender);
  stack->perform_read([&](Transaction& t) {
    // Two rows again: the removal was undone with the rest of the save, so both files must still
    // be there for them.
    EXPECT_EQ(VLMLocalMessage(t.object(draft)).attachments().size(), 2u);
    return 0;
  });
  EXPECT_TRUE(fs::exists(files[0]));
  EXPECT_TRUE(fs::exists(files[1])) << "a rolled-back save deleted the file of a record it kept";
}

}  // namespace
