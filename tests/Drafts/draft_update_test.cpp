// Writing a composer model back into its draft: recipients (with the store's address records),
// end of editing, snippet, inline images the body no longer shows, the sender, a body the parser
// rejects, and the duplicate of a draft for another sender.
#include "Drafts/DraftsFixture.h"
#include "Drafts/Create/VLMDraftUtility.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Core/Config/VLMConfig.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Html/HtmlError.h"
#include "Store/Files/VLMPathUtility.h"
#include "support/TestFolders.h"
#include "support/UnbuildableHtml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

std::set<std::string> named_recipients(const std::vector<VLMAddress>& addresses) {
  std::set<std::string> out;
  for (const VLMAddress& a : addresses) out.insert(a.mail().value_or("?") + "/" + a.fullName().value_or(""));
  return out;
}

// Most tests take a model of the stored draft, change it, write it back with save and read the
// draft in a later transaction. They share the starting state that SetUp stores: a draft in
// editing with the subject Old, two To recipients and Ann's default signature, and beside it
// another message that has one of those recipients in Cc.
class DraftUpdateTest : public VLMDraftsFixture {
 protected:
  void SetUp() override {
    VLMDraftsFixture::SetUp();
    saved_file_path = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
    draft = make_draft(1, 1, [&](Transaction& t, VLMLocalMessage& d) {
      d.set_local_editing_draft(1);
      d.set_subject(std::string("Old"));
      d.add_to_to(VLMAddressUtility::get_address("only@example.org", "Only", t));
      d.add_to_to(VLMAddressUtility::get_address("shared@example.org", "Shared", t));
      VLMSignature signature = VLMSignature::create(t);
      signature.set_account(ann(t));
      signature.set_signDefault(1);
      d.set_signature(signature);
      VLMMessage other = VLMMessage::create(t);
      other.add_to_cc(VLMAddressUtility::get_address("shared@example.org", "Shared", t));
    });
  }
  void TearDown() override {
    VLMConfig::shared().app_file_path = saved_file_path;
    VLMDraftsFixture::TearDown();
  }

  std::shared_ptr<VLMComposerProxyMessage> model() {
    return stack->perform_read(
        [&](Transaction& t) { return VLMComposerProxyMessage::init_with_draft(VLMLocalMessage(t.object(draft))); });
  }
  // The update runs in one transaction, and an exception thrown by it comes out of this call; the
  // test with a rejected body relies on that.
  void save(VLMComposerProxyMessage& m) {
    stack->perform_sync(
        [&](Transaction& t) { VLMComposerProxyMessageUtility::update_draft(VLMLocalMessage(t.object(draft)), m, t); });
  }
  // Matches the mail alone, so records with the same mail and different names are counted
  // separately.
  std::size_t addresses_of(const std::string& mail) {
    return stack->perform_read([&](Transaction& t) {
      return t.count(VLMAddress::request().where(nova::data::Key("mail") == mail));
    });
  }

  ObjectId draft;
  std::optional<std::string> saved_file_path;
};

TEST_F(DraftUpdateTest, RecipientsFollowTheModel) {
  auto m = model();
  m->to = {VLMComposerAddress("new@example.org", "New")};
  // The mail is known, but under the name Shared, which the other message still uses. The draft
  // therefore needs a record of its own named Renamed, and the mail ends with 2 records.
  m->cc = {VLMComposerAddress("shared@example.org", "Renamed")};
  m->set_html("<p>x</p>");
  save(*m);
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage d(t.object(draft));
    EXPECT_EQ(named_recipients(d.to()), (std::set<std::string>{"new@example.org/New"}));
    EXPECT_EQ(named_recipients(d.cc()), (std::set<std::string>{"shared@example.org/Renamed"}));
  });
  EXPECT_EQ(addresses_of("only@example.org"), 0u) << "used by no message any more";
  EXPECT_EQ(addresses_of("shared@example.org"), 2u) << "the old name is still another message's Cc";
}

TEST_F(DraftUpdateTest, ANameChangeReplacesTheAddress) {
  auto m = model();
  // Just the name differs from the stored one. The old record has no other user and goes, the new
  // one takes its place, and the count stays at 1 instead of rising to 2.
  m->to = {VLMComposerAddress("only@example.org", "Other Name"),
           VLMComposerAddress("shared@example.org", "Shared")};
  save(*m);
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(named_recipients(VLMLocalMessage(t.object(draft)).to()),
              (std::set<std::string>{"only@example.org/Other Name", "shared@example.org/Shared"}));
  });
  EXPECT_EQ(addresses_of("only@example.org"), 1u);
}

TEST_F(DraftUpdateTest, EndEditingSubjectAndSnippet) {
  struct Case {
    std::int16_t end_editing;
    // Both 1 and 2 are expected to end editing; with 0 the draft stays in editing.
    std::int16_t editing_after;
  } cases[] = {{0, 1}, {1, 0}, {2, 0}};
  const std::string long_text(3000, 'w');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end_editing);
    // The pass before may have cleared the flag. Without this reset the pass with 2 would find 0
    // already stored and prove nothing.
    stack->perform_sync([&](Transaction& t) { VLMLocalMessage(t.object(draft)).set_local_editing_draft(1); });
    auto m = model();
    m->end_editing = c.end_editing;
    m->set_subject("New subject");
    m->set_html("<div><p>" + long_text + "</p></div>");
    save(*m);
    stack->perform_read([&](Transaction& t) {
      const VLMLocalMessage d(t.object(draft));
      EXPECT_EQ(d.local_editing_draft(), c.editing_after);
      EXPECT_EQ(d.subject().value_or(""), "New subject");
      // The snippet must hold the whole run of 3000 letters, so it is not cut to a short preview
      // at this length.
      EXPECT_NE(d.snippet().value_or("").find(long_text), std::string::npos);
      EXPECT_NE(d.html().value_or("").find(long_text), std::string::npos);
    });
  }
}

TEST_F(DraftUpdateTest, HtmlTheParserRejectsFails) {
  auto m = model();
  // The bytes FF and FE never occur in valid UTF-8, so this body is refused with an exception,
  // unlike the bodies of the next test, which are saved as text.
  m->set_html(std::string("<p>\xff\xfe</p>"));
  EXPECT_THROW(save(*m), nova::html::HtmlError);
}

// What the editor holds of mail (a quote, a paste) is parsed with the viewer's nesting bound:
// HTML nested deeper, which would hold the parser for minutes here and again at the send, and
// HTML that gumbo cannot build (it would abort the process, so each is saved in a child process)
// are saved as their text.
TEST_F(DraftUpdateTest, HtmlTheParserRefusesIsSavedAsItsText) {
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "<div>";
  deep += "<p>Dear Sam,</p><p>the plans</p>";
  for (int i = 0; i < 100'000; ++i) deep += "</div>";
  auto m = model();
  m->set_html(deep);
  save(*m);
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage d(t.object(draft));
    const std::string html = d.html().value_or("");
    // Each paragraph becomes a line of plain text: the lines are joined with a br tag in the body
    // and with a newline in the snippet.
    EXPECT_NE(html.find("<body>Dear Sam,<br>the plans</body>"), std::string::npos) << html.substr(0, 200);
    EXPECT_EQ(html.find("<div"), std::string::npos);
    EXPECT_EQ(d.snippet().value_or(""), "Dear Sam,\nthe plans");
  });

  // In this style the child process starts the test program again and runs this test from its
  // beginning, instead of going on from a bare fork, which would keep only the calling thread.
  // SetUp and the deeply nested save above therefore run again in each child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const nova::test::UnbuildableHtml& mail : nova::test::unbuildable_html()) {
    SCOPED_TRACE(mail.name);
    auto edited = model();
    edited->set_html("<p>Dear Sam,</p>" + mail.html);
    // The save, the read and the check all sit inside the child, because what it changes in memory
    // never reaches the parent. The parent sees how the child ended, and expects exit code 0.
    EXPECT_EXIT(
        {
          save(*edited);
          const std::string html = stack->perform_read(
              [&](Transaction& t) { return VLMLocalMessage(t.object(draft)).html().value_or(""); });
          nova::test::ended_well(html.find("Dear Sam,") != std::string::npos && html.find("<table") == std::string::npos && html.find("<p>") == std::string::npos,
                                 html);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(DraftUpdateTest, AnInlineImageGoneFromTheBodyLeavesTheDraft) {
  // Two inline images stored with the draft; the body keeps only "kept.png".
  std::vector<VLMComposerAttachment> attachments;
  fs::path gone_file;
  stack->perform_sync([&](Transaction& t) {
    const VLMLocalMessage d(t.object(draft));
    for (const char* name : {"kept.png", "gone.png"}) {
      const fs::path source = folder.path() / name;
      nova::test::write_file(source, name);
      VLMLocalAttachment a = VLMLocalAttachment::create(t);
      a.set_message(d);
      VLMAttachmentUtility::populate_local_attachment(a, true, std::string("cid-") + name, 4, name, source);
      attachments.push_back(VLMComposerAttachment::init_with_url(VLMPathUtility::get_attachment_path(a), true, true,
                                                                 std::string("cid-") + name, false, a.zguid()));
      // The path is noted now because the attachment record it is worked out from will be gone by
      // the time the file is checked.
      if (std::string(name) == "gone.png") gone_file = VLMPathUtility::get_attachment_path(a);
    }
  });
  // Without this check the last line of the test would also pass if the file had never been
  // stored.
  ASSERT_TRUE(fs::exists(gone_file));
  auto m = model();
  // The model still lists both images, so it is the body, not this list, that decides which one
  // goes.
  m->attachments() = attachments;
  // The body names the image by its file name; the save is expected to turn that into a reference
  // to its content id, cid:cid-kept.png.
  m->set_html("<p>text<img src=\"kept.png\"></p>");
  save(*m);
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage d(t.object(draft));
    ASSERT_EQ(d.attachments().size(), 1u);
    EXPECT_EQ(d.attachments().front().name().value_or(""), "kept.png");
    EXPECT_EQ(d.attachmentCount(), 1);
    // The remaining image counts as internal, so the total of 1 is made up of 1 internal and 0
    // external.
    EXPECT_EQ(d.attachmentInternalCount(), 1);
    EXPECT_EQ(d.attachmentExternalCount(), 0);
    EXPECT_NE(d.html().value_or("").find("cid:cid-kept.png"), std::string::npos) << d.html().value_or("");
    // Counted over the whole store, so the record of gone.png must be deleted and not merely taken
    // off the draft.
    EXPECT_EQ(t.count(VLMAttachment::request()), 1u);
  });
  EXPECT_FALSE(fs::exists(gone_file));
}

TEST_F(DraftUpdateTest, ASenderWithTheSameMailKeepsTheSignature) {
  ObjectId twin, signature;
  stack->perform_sync([&](Transaction& t) {
    VLMAccount other = VLMAccount::create(t);
    // The second account has Ann's mail but its own default signature. A save that compared
    // accounts instead of mails would switch the draft to that signature.
    other.set_mail(std::string("ann@example.org"));
    VLMSignature own = VLMSignature::create(t);
    own.set_account(other);
    own.set_signDefault(1);
    twin = other.object_id();
    // Read before the save, so the check compares with the signature the draft had at the start.
    signature = VLMLocalMessage(t.object(draft)).signature().object_id();
  });
  auto m = model();
  stack->perform_read([&](Transaction& t) { m->set_sender(VLMComposerRenderSender::with_account(VLMAccount(t.object(twin)))); });
  save(*m);
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage d(t.object(draft));
    EXPECT_EQ(d.signature().object_id(), signature);
    EXPECT_EQ(d.sender().object_id(), account);
  });
}

TEST_F(DraftUpdateTest, DuplicateForAnAlias) {
  ObjectId alias_id, alias_signature, drafts_folder;
  std::string old_message_id;
  stack->perform_sync([&](Transaction& t) {
    VLMAlias alias = VLMAlias::create(t);
    alias.set_mail(std::string("ann.alt@example.org"));
    alias.set_alias(1);
    alias.set_account(ann(t));
    VLMSignature s = VLMSignature::create(t);
    // The alias has a signature apart from Ann's, so the check on the copy can tell which of the
    // two was chosen.
    s.set_account(alias);
    s.set_signDefault(1);
    VLMFolder f = VLMFolder::create(t);
    f.set_folderType(raw_value(folder_type::draft));
    f.set_account(ann(t));
    alias_id = alias.object_id();
    alias_signature = s.object_id();
    drafts_folder = f.object_id();
    const VLMLocalMessage d(t.object(draft));
    VLMMessageId id = VLMMessageId::create(t);
    id.set_messageId(std::string("old@example.org"));
    d.set_messageId(id);
    d.set_sendAndArchive(1);
  });
  auto m = model();
  // This model is never saved to the old draft. Its subject, body and recipient may appear in the
  // copy only, and the last checks make sure that the old draft kept its own.
  m->set_subject("Written");
  m->set_html("<p>Written body</p>");
  m->to = {VLMComposerAddress("to@example.org", "To")};
  stack->perform_read([&](Transaction& t) { m->set_sender(VLMComposerRenderSender::with_account(VLMAccount(t.object(alias_id)))); });
  ObjectId copy_id;
  stack->perform_sync([&](Transaction& t) {
    copy_id = VLMDraftUtility::duplicate_draft(VLMAccount(t.object(alias_id)), VLMLocalMessage(t.object(draft)), *m, t)
                  .object_id();
  });
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage copy(t.object(copy_id));
    const VLMLocalMessage old(t.object(draft));
    EXPECT_NE(copy_id, draft);
    ASSERT_TRUE(copy.messageId());
    // A missing id reads as the old one here, so the check fails for an absent id as well as for
    // one copied from the old draft.
    EXPECT_NE(copy.messageId().messageId().value_or("old@example.org"), "old@example.org");
    ASSERT_EQ(copy.folders().size(), 1u);
    // The alias has no folder of its own in this test; the copy goes into the Drafts folder of
    // Ann's account, to which the alias belongs.
    EXPECT_EQ(copy.folders().front().object_id(), drafts_folder);
    EXPECT_EQ(copy.signature().object_id(), alias_signature);
    EXPECT_EQ(copy.sender().object_id(), alias_id);
    // Sender and account part ways for an alias: the sender is the alias, while the account stays
    // Ann's.
    EXPECT_EQ(copy.account().object_id(), account);
    EXPECT_EQ(copy.sendAndArchive(), 1);
    EXPECT_EQ(copy.subject().value_or(""), "Written");
    EXPECT_NE(copy.html().value_or("").find("Written body"), std::string::npos);
    EXPECT_EQ(named_recipients(copy.to()), (std::set<std::string>{"to@example.org/To"}));
    EXPECT_EQ(old.subject().value_or(""), "Old");
    EXPECT_EQ(old.messageId().messageId().value_or(""), "old@example.org");
    EXPECT_EQ(old.to().size(), 2u);
    EXPECT_EQ(old.sender().object_id(), account);
  });
}

}  // namespace
