// The composer model over a stored draft: what it reads of the draft, its recipients, its copy,
// how marking it modified reaches its listeners, and when a reply may be sent and archived.
#include "Drafts/DraftsFixture.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Drafts/Model/VLMComposerProxyMessage.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Checks the composer model in memory, apart from the page and its files. A draft is stored
// through the fixture, model_of reads it into a model, and the tests then compare the model's
// fields, its copy, and the small value types for addresses and attachments. The modified flag
// changes through the main queue, so tests have to drain that queue before they look at the flag
// or at a listener's count of calls. A copy goes back to the stored draft and can fail where the
// model itself lives on.
class CountingListener : public VLMComposerProxyBaseProtocol {
 public:
  void composer_proxy_changed() override { ++calls; }
  int calls = 0;
};

class ComposerModelTest : public VLMDraftsFixture {
 protected:
  // An error thrown while the model is made passes through perform_read to the caller, which the
  // test of a draft without sender relies on.
  std::shared_ptr<VLMComposerProxyMessage> model_of(ObjectId draft) {
    return stack->perform_read(
        [&](Transaction& t) { return VLMComposerProxyMessage::init_with_draft(VLMLocalMessage(t.object(draft))); });
  }
  std::filesystem::path write_file(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder / name;
    // The stream is a temporary that is closed at the end of this statement, so the bytes are on
    // disk before the path is returned. Binary mode keeps the file's size equal to the length of
    // the string.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

// Tries the first and last number of each enum and the numbers just outside: types run from 1 to
// 8, statuses from 1 to 5, styles from 0 to 2 and recipient types from 0 to 6.
TEST(ComposerEnums, NumbersReadAsTheListedCasesOnly) {
  EXPECT_EQ(from_number<composer_type>(1), composer_type::new_message);
  EXPECT_EQ(from_number<composer_type>(8), composer_type::custom);
  EXPECT_EQ(from_number<composer_status>(1), composer_status::draft);
  EXPECT_EQ(from_number<composer_status>(5), composer_status::error);
  EXPECT_EQ(from_number<composer_style>(0), composer_style::plain);
  EXPECT_EQ(from_number<composer_style>(2), composer_style::markdown);
  EXPECT_EQ(from_number<recipient_type>(0), recipient_type::from);
  EXPECT_EQ(from_number<recipient_type>(6), recipient_type::date);
  EXPECT_FALSE(from_number<composer_type>(0));
  EXPECT_FALSE(from_number<composer_type>(9));
  EXPECT_FALSE(from_number<composer_status>(0));
  EXPECT_FALSE(from_number<composer_status>(6));
  EXPECT_FALSE(from_number<composer_style>(-1));
  EXPECT_FALSE(from_number<composer_style>(3));
  EXPECT_FALSE(from_number<recipient_type>(7));
  EXPECT_FALSE(from_number<recipient_type>(-1));
  // 65536 cut down to 16 bits is 0, which would read as the listed case from. The range therefore
  // has to be checked on the full number.
  EXPECT_FALSE(from_number<recipient_type>(65536));
}

TEST_F(ComposerModelTest, StyleAndTypeComeFromTheDraftWithHtmlAndNewForUnlistedNumbers) {
  struct Case {
    std::int16_t stored_style, stored_type;
    composer_style style;
    composer_type type;
  };
  // Style and type fall back independently. In the first row both numbers are unlisted, in the
  // second only the type 9, and in the last only the style -3, whose type 8 is still read as
  // custom.
  const Case cases[] = {
      {7, 0, composer_style::html, composer_type::new_message},
      {1, 9, composer_style::html, composer_type::new_message},
      {0, 2, composer_style::plain, composer_type::reply},
      {2, 4, composer_style::markdown, composer_type::forward},
      {-3, 8, composer_style::html, composer_type::custom},
  };
  for (const Case& c : cases) {
    const auto model = model_of(make_draft(c.stored_style, c.stored_type));
    EXPECT_EQ(model->style(), c.style) << c.stored_style;
    EXPECT_EQ(model->type(), c.type) << c.stored_type;
    EXPECT_FALSE(model->is_modified());
    EXPECT_FALSE(model->is_ever_modified());
    EXPECT_FALSE(model->is_signature_editor());
    EXPECT_EQ(model->sender().account_shadow->mail, "ann@example.org");
  }
}

TEST_F(ComposerModelTest, TheZguidIsTheDraftsOrNone) {
  std::string stored;
  const ObjectId with = make_draft(1, 1, [&](Transaction&, VLMLocalMessage& d) { stored = d.zguid(); });
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(model_of(with)->zguid, stored);
  const ObjectId without = make_draft(1, 1, [](Transaction&, VLMLocalMessage& d) {
    // A new draft already has a zguid, as the first half shows, so the value is emptied on the
    // stored object beneath the entity. The model then carries the text None and not an empty
    // string.
    d.object().set_value("zguid", nova::data::Value{});
  });
  EXPECT_EQ(model_of(without)->zguid, "None");
}

TEST_F(ComposerModelTest, ADraftWithoutSenderAccountMakesNoModel) {
  // Only the sender is cleared. The draft's account is still Ann, so this also shows that the
  // account does not stand in for a missing sender.
  const ObjectId draft = make_draft(1, 1, [](Transaction&, VLMLocalMessage& d) { d.set_sender(VLMAccount()); });
  try {
    model_of(draft);
    FAIL() << "a model was made";
  } catch (const VLMError& error) {
    EXPECT_TRUE(error.is(draft_error::missing_sender_account)) << error.text();
  }
}

TEST_F(ComposerModelTest, OnlyToCcBccAndReplyToCarryRecipients) {
  auto model = model_of(make_draft());
  const recipient_type all[] = {recipient_type::from,    recipient_type::to,      recipient_type::cc,  recipient_type::bcc,
                                recipient_type::replyto, recipient_type::subject, recipient_type::date};
  for (recipient_type type : all) {
    model->set_recipients_of_type(type, {VLMComposerAddress("r" + std::to_string(raw_value(type)) + "@x.org")});
  }
  for (recipient_type type : all) {
    const std::vector<VLMComposerAddress> found = model->recipients_of_type(type);
    // For from, subject and date the list handed in is dropped without an error, and reading gives
    // an empty list.
    const bool carries = type == recipient_type::to || type == recipient_type::cc || type == recipient_type::bcc ||
                         type == recipient_type::replyto;
    ASSERT_EQ(found.size(), carries ? 1u : 0u) << raw_value(type);
    if (carries) {
      EXPECT_EQ(found[0].mail(), "r" + std::to_string(raw_value(type)) + "@x.org");
    }
  }
  // The list set by type is the same one the public field shows.
  EXPECT_EQ(model->reply_to.size(), 1u);
  EXPECT_FALSE(model->is_modified());
}

TEST_F(ComposerModelTest, RecipientsCountInToCcAndBccButNotReplyTo) {
  auto model = model_of(make_draft());
  EXPECT_FALSE(model->has_recipients());
  // A reply-to address only says where answers go, so it doesn't make the message deliverable. One
  // bcc address alone does.
  model->reply_to = {VLMComposerAddress("r@x.org")};
  EXPECT_FALSE(model->has_recipients());
  model->bcc = {VLMComposerAddress("b@x.org")};
  EXPECT_TRUE(model->has_recipients());
}

TEST(ComposerAddress, IdentityIsTheTrimmedLowerCasedMailAndName) {
  // The mail is trimmed and lower-cased, then joined by an underscore to the lower-cased name. Two
  // spellings of one mail are thus the same recipient, while another name for the same mail makes
  // a different one.
  EXPECT_EQ(VLMComposerAddress("  Ann@X.org ", "Ann").unique_composer_addres_id(), "ann@x.org_ann");
  EXPECT_EQ(VLMComposerAddress("  Ann@X.org ", "Ann"), VLMComposerAddress("ann@x.org", "Ann"));
  EXPECT_FALSE(VLMComposerAddress("ann@x.org", "Ann") == VLMComposerAddress("ann@x.org", "Ann Lee"));
  EXPECT_EQ(VLMComposerAddress("a@x.org").token_string(), "<a@x.org>");
  EXPECT_EQ(VLMComposerAddress("a@x.org", "Ann Lee").token_string(), "Ann Lee <a@x.org>");
  // A name of nothing but blanks and line breaks counts as no name, so the token is the mail in
  // angle brackets alone.
  EXPECT_EQ(VLMComposerAddress("a@x.org", " \n").token_string(), "<a@x.org>");
}

TEST_F(ComposerModelTest, AttachmentsAreEqualByStoredZguidElseByFile) {
  const auto a = write_file("a.png", "12345");
  const auto b = write_file("b.png", "1");
  // The two share the zguid Z1 and differ in file, flags and content id. The shared zguid decides,
  // and they are equal.
  const auto stored_a = VLMComposerAttachment::init_with_url(a, true, true, "c1", false, "Z1");
  const auto stored_b = VLMComposerAttachment::init_with_url(b, false, false, "", false, "Z1");
  EXPECT_EQ(stored_a, stored_b);
  // Without a zguid the file decides and the flags don't count.
  EXPECT_EQ(VLMComposerAttachment::init_with_url(a, true, false), VLMComposerAttachment::init_with_url(a, false, true));
  EXPECT_FALSE(VLMComposerAttachment::init_with_url(a, true, false) == VLMComposerAttachment::init_with_url(b, true, false));
  // The file is the same, but only one side has a zguid, so they are not equal: a stored
  // attachment doesn't match a newly added one by its file.
  EXPECT_FALSE(stored_a == VLMComposerAttachment::init_with_url(a, true, true));

  EXPECT_EQ(stored_a.name, "a.png");
  EXPECT_EQ(stored_a.size, 5);
  // A file that doesn't exist raises no error here. The name is taken from the path and the size
  // is 0.
  const auto missing = VLMComposerAttachment::init_with_url(folder / "gone.pdf", false, false);
  EXPECT_EQ(missing.name, "gone.pdf");
  EXPECT_EQ(missing.size, 0);
}

TEST_F(ComposerModelTest, ACopyKeepsTheMessageButNotItsFolderFlagsOrListeners) {
  const auto file = write_file("note.txt", "abc");
  // Plain style and reply type differ from the html and new-message fallbacks, so a copy that
  // failed to carry them over would be noticed.
  auto model = model_of(make_draft(0, 2));
  model->to = {VLMComposerAddress("t@x.org", "T")};
  model->cc = {VLMComposerAddress("c@x.org")};
  model->bcc = {VLMComposerAddress("b@x.org")};
  model->reply_to = {VLMComposerAddress("r@x.org")};
  model->set_subject("Subject");
  model->set_html("<p>Body</p>");
  model->attachments().push_back(VLMComposerAttachment::init_with_url(file, true, true, "cid1", true, "Z9"));
  model->vudo_data = {1, 2, 3};
  model->vudo_other_html = "<i>other</i>";
  model->vudo_text = "text";
  model->set_composer_folder(folder.path());
  model->end_editing = 1;
  auto listener = std::make_shared<CountingListener>();
  model->compose_proxy_message_multi_delegatex.add(listener);
  model->mark_modified();
  // The mark takes effect only here. Without the drain the original would still be unmodified, and
  // the copy's cleared flags would prove nothing.
  nova::drain_main_queue();
  ASSERT_TRUE(model->is_modified());
  std::ofstream(file, std::ios::app) << "defg";  // the copy reads the file again

  const auto copy = model->mutable_copy();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), model.get());
  EXPECT_EQ(copy->zguid, model->zguid);
  EXPECT_EQ(copy->sender(), model->sender());
  // This compares pointers: the senders are equal, but each model has its own account_shadow
  // object, so the two models don't share it.
  EXPECT_NE(copy->sender().account_shadow, model->sender().account_shadow);
  EXPECT_EQ(copy->style(), composer_style::plain);
  EXPECT_EQ(copy->type(), composer_type::reply);
  EXPECT_EQ(copy->to, model->to);
  EXPECT_EQ(copy->to[0].name(), "T");
  EXPECT_EQ(copy->cc, model->cc);
  EXPECT_EQ(copy->bcc, model->bcc);
  EXPECT_EQ(copy->reply_to, model->reply_to);
  EXPECT_EQ(copy->subject(), "Subject");
  EXPECT_EQ(copy->html(), "<p>Body</p>");
  ASSERT_EQ(copy->attachments().size(), 1u);
  const VLMComposerAttachment& attachment = copy->attachments()[0];
  EXPECT_EQ(attachment.original_attachment_zguid, "Z9");
  EXPECT_EQ(attachment.content_id, "cid1");
  EXPECT_TRUE(attachment.is_internal && attachment.added_from_start && attachment.is_signature);
  // The file held 3 bytes when the original attachment was made and 4 were added since. The copy
  // shows 7.
  EXPECT_EQ(attachment.size, 7);
  EXPECT_EQ(copy->vudo_data, model->vudo_data);
  EXPECT_EQ(copy->vudo_other_html, "<i>other</i>");
  // vudo_text starts empty in the copy, unlike vudo_data and vudo_other_html just above, which are
  // carried over.
  EXPECT_EQ(copy->vudo_text, "");
  // A copy has no folder of its own until one is set, so it can't write over the page or files of
  // the window it was copied from.
  EXPECT_FALSE(copy->composer_folder());
  EXPECT_EQ(copy->end_editing, 0);
  EXPECT_FALSE(copy->is_modified());
  EXPECT_FALSE(copy->is_ever_modified());
  EXPECT_EQ(copy->compose_proxy_message_multi_delegatex.count(), 0u);

  model->to.clear();  // the panes go on with the original only
  EXPECT_EQ(copy->to.size(), 1u);
}

TEST_F(ComposerModelTest, NoCopyOnceTheDraftLostItsSender) {
  nova::test::LogCapture log;
  const ObjectId draft = make_draft();
  auto model = model_of(draft);
  // The model was made while the sender was still there. That the copy now fails shows that
  // mutable_copy reads the stored draft again.
  stack->perform_sync([&](Transaction& t) { VLMLocalMessage(t.object(draft)).set_sender(VLMAccount()); });
  // The same lack throws when a model is first made; here the error is logged and the result is
  // null, so callers must test it.
  EXPECT_FALSE(model->mutable_copy());
  EXPECT_NE(log.text().find("VLMComposerProxyMessage mutableCopy draft_error.missing_sender_account"),
            std::string::npos);
  // A draft that is gone from the store altogether gives null as well.
  stack->perform_sync([&](Transaction& t) { t.delete_object(t.object(draft)); });
  EXPECT_FALSE(model->mutable_copy());
}

TEST_F(ComposerModelTest, MarkingIsAppliedOnTheMainQueueAndToldOnlyWhenSet) {
  nova::test::LogCapture log;
  auto model = model_of(make_draft());
  auto first = std::make_shared<CountingListener>();
  auto second = std::make_shared<CountingListener>();
  model->compose_proxy_message_multi_delegatex.add(first);
  model->compose_proxy_message_multi_delegatex.add(second);

  // Two marks put two tasks in the queue. They are not merged, so each listener is called twice
  // after the drain.
  model->mark_modified();
  model->mark_modified();
  EXPECT_FALSE(model->is_modified());  // not yet: queued, also on the main thread
  EXPECT_EQ(first->calls, 0);
  nova::drain_main_queue();
  EXPECT_TRUE(model->is_modified());
  EXPECT_TRUE(model->is_ever_modified());
  EXPECT_EQ(first->calls, 2);
  EXPECT_EQ(second->calls, 2);

  // Clearing takes the same way through the queue, which is why the flag still reads true on the
  // next line. Listeners are not told of it, so their count stays at 2, and is_ever_modified stays
  // true once it has been set.
  model->set_modified(false);
  EXPECT_TRUE(model->is_modified());
  nova::drain_main_queue();
  EXPECT_FALSE(model->is_modified());
  EXPECT_TRUE(model->is_ever_modified());
  EXPECT_EQ(first->calls, 2);
  const std::string lines = log.text();
  EXPECT_NE(lines.find("composer_modified true"), std::string::npos);
  EXPECT_NE(lines.find("composer_modified false"), std::string::npos);
}

TEST_F(ComposerModelTest, AQueuedMarkKeepsItsModelAndListenersStayWeak) {
  auto model = model_of(make_draft());
  auto listener = std::make_shared<CountingListener>();
  auto gone = std::make_shared<CountingListener>();
  model->compose_proxy_message_multi_delegatex.add(listener);
  model->compose_proxy_message_multi_delegatex.add(gone);
  // Watches the model without owning it, to show when the last reference goes.
  std::weak_ptr<VLMComposerProxyMessage> watch = model;
  model->mark_modified();
  model.reset();
  gone.reset();
  // The test has given up its own reference, so the one that still keeps the model alive belongs
  // to the queued task.
  EXPECT_FALSE(watch.expired());
  nova::drain_main_queue();
  // The listener that was dropped before the drain has to be passed over, while the remaining one
  // is still told.
  EXPECT_EQ(listener->calls, 1);
  // The task held the last reference, so the model ends once the task has run.
  EXPECT_TRUE(watch.expired());
}

TEST_F(ComposerModelTest, SendAndArchiveNeedsAReplyInTheInboxAndThePreferenceOne) {
  struct Case {
    const char* what;
    std::int16_t type;
    std::optional<VLMPreferenceValue> preference;
    bool in_thread, in_inbox;
    bool expected;
  };
  // The first two rows meet every condition, and each later row breaks one of them. The text "1"
  // does not count as the number 1, so the preference is compared with its type. A thread outside
  // the inbox and a draft without any thread are both refused.
  const Case cases[] = {
      {"reply in the inbox", 2, int64_t{1}, true, true, true},
      {"reply-all in the inbox", 3, int64_t{1}, true, true, true},
      {"preference 0", 2, int64_t{0}, true, true, false},
      {"preference missing", 2, std::nullopt, true, true, false},
      {"preference the text 1", 2, std::string("1"), true, true, false},
      {"thread left the inbox", 2, int64_t{1}, true, false, false},
      {"no thread", 2, int64_t{1}, false, false, false},
      {"forward", 4, int64_t{1}, true, true, false},
      {"new", 1, int64_t{1}, true, true, false},
  };
  for (const Case& c : cases) {
    VLMPreferenceData preferences;
    // A missing preference is left unset, which is a different case from a stored 0.
    if (c.preference) preferences.set_value(vlm_pref::send_and_archive, *c.preference);
    const ObjectId draft = make_draft(1, c.type, [&](Transaction& t, VLMLocalMessage& d) {
      // An empty folder makes put_in_thread create the thread without adding it to a folder, as if
      // it had been moved out of the inbox.
      if (c.in_thread) put_in_thread(t, d, c.in_inbox ? VLMFolder(t.object(inbox)) : VLMFolder());
    });
    EXPECT_EQ(model_of(draft)->can_send_and_archive(preferences, *stack), c.expected) << c.what;
  }
}

}  // namespace
