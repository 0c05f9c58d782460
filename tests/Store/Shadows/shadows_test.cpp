/*
 * Tests shadows, the copies of store records whose values stay readable after the transaction, and
 * even the record, is gone. A shadow is made from a record inside a transaction and builds the
 * shadows of related records along with it. Raw values that name no enumerator fall back to a
 * default, while a missing required value or relationship throws a VLMError that names it. Several
 * tests depend on the order of those checks, by leaving out more than one value and expecting a
 * particular error.
 */
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMActionShadow.h"
#include "Store/Shadows/VLMSignatureShadow.h"
#include "Store/StoreFixture.h"

#include <optional>

using nova::data::Transaction;

namespace {

class ShadowsTest : public VLMStoreFixture {
 protected:
  // The base SetUp runs first because the fixture's folder is used right after it. The
  // configuration object is shared by the tests of the process, so the old path is saved before it
  // is replaced.
  void SetUp() override {
    VLMStoreFixture::SetUp();
    saved_file_path = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
  }
  // Googletest also calls this after a failed test, so the path is put back for whatever runs
  // next.
  void TearDown() override { VLMConfig::shared().app_file_path = saved_file_path; }

  static VLMAccount make_account(Transaction& t, const char* mail) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(std::string(mail));
    account.set_accountType(raw_value(account_type::gmail));
    return account;
  }
  static VLMThread make_thread(Transaction& t, const VLMAccount& account) {
    VLMThread thread = VLMThread::create(t);
    thread.set_gmailThreadId(std::string("t1"));
    thread.set_account(account);
    return thread;
  }
  // Sets what a message shadow insists on: a Gmail message id, an account and a thread, which in
  // turn needs its own Gmail id. MessageShadowReportsTheFirstMissingValue leaves these out one by
  // one.
  static VLMMessage make_message(Transaction& t, const VLMAccount& account, const VLMThread& thread) {
    VLMMessage message = VLMMessage::create(t);
    message.set_gmailMessageId(std::string("m1"));
    message.set_account(account);
    message.set_thread(thread);
    return message;
  }

  // Optional because the configured path may be unset, and that state has to be restored as well.
  std::optional<std::string> saved_file_path;
};

// Runs f and returns the VLMError it throws, so a test can check its code with is(). Exceptions of
// other types pass through and fail the test.
template <class F>
VLMError error_of(F&& f) {
  try {
    f();
  } catch (const VLMError& e) {
    return e;
  }
  // Without an error the failure is recorded here and a generic error is returned, because the
  // function still has to give the caller something to look at.
  ADD_FAILURE() << "no error thrown";
  return VLMError(generic_error::generic_error);
}

// An alias is turned into the same shadow type as an account. Its mail and zguid are its own,
// while account_mail names the account it belongs to.
TEST_F(ShadowsTest, AliasShadowNamesItsOwnerInAccountMail) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount owner = make_account(t, "user@example.com");
    VLMAlias alias = VLMAlias::create(t);
    alias.set_mail(std::string("x@y.z"));
    alias.set_alias(1);
    alias.set_account(owner);
    auto shadow = VLMAccountShadow::make(alias);
    EXPECT_EQ(shadow->account_mail, "user@example.com");
    EXPECT_EQ(shadow->mail, "x@y.z");
    EXPECT_EQ(shadow->zguid, alias.zguid());
    EXPECT_TRUE(shadow->pswd.empty());

    // Without an owner there is no account to name, so account_mail falls back to the alias's own
    // address.
    VLMAlias orphan = VLMAlias::create(t);
    orphan.set_mail(std::string("o@y.z"));
    EXPECT_EQ(VLMAccountShadow::make(orphan)->account_mail, "o@y.z");
    EXPECT_EQ(VLMAccountShadow::make(owner)->account_mail, "user@example.com");
  });
}

TEST_F(ShadowsTest, AccountStatesOutsideTheirEnumerationsFallBack) {
  struct Case {
    std::int16_t type, push, newsletter;
    account_type want_type;
    push_condition want_push;
    newsletter_condition want_newsletter;
  };
  // The first two rows hold values that must fall back, the last two values that decode. The
  // limits are tight: push state 3 still gives p_done while 4 gives p_none, and newsletter state 2
  // gives done while 3 gives none. An unknown account type becomes gmail, not none, which is what
  // 0 stands for.
  const Case cases[] = {
      {7, 9, 3, account_type::gmail, push_condition::p_none, newsletter_condition::none},
      {3, 4, 7, account_type::gmail, push_condition::p_none, newsletter_condition::none},
      {1, 2, 1, account_type::all, push_condition::p_add, newsletter_condition::waiting},
      {0, 3, 2, account_type::none, push_condition::p_done, newsletter_condition::done},
  };
  stack->perform_sync([&](Transaction& t) {
    for (const Case& c : cases) {
      VLMAccount account = VLMAccount::create(t);
      account.set_accountType(c.type);
      account.set_pushState(c.push);
      account.set_newsletterState(c.newsletter);
      auto shadow = VLMAccountShadow::make(account);
      EXPECT_EQ(shadow->account_typex, c.want_type) << c.type;
      EXPECT_EQ(shadow->push_state, c.want_push) << c.push;
      EXPECT_EQ(shadow->newsletter_state, c.want_newsletter) << c.newsletter;
      // A missing mail is no error for an account shadow; it reads as an empty string.
      EXPECT_TRUE(shadow->mail.empty());
    }
  });
}

TEST_F(ShadowsTest, FolderShadowDecodesItsTypeAndNeedsAccountThenLabel) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t, "user@example.com");
    VLMFolder folder = VLMFolder::create(t);
    // 999 names no folder type and must decode to generic instead of throwing.
    folder.set_folderType(999);
    folder.set_gmailLabelId(std::string("Label_1"));
    // The largest unsigned 64-bit value has to come back unchanged, although SQLite's own integers
    // are signed.
    folder.set_gmailHistoryId(18446744073709551615ull);
    folder.set_account(account);
    auto shadow = VLMFolderShadow::make(folder);
    EXPECT_EQ(shadow->folder_typez, folder_type::generic);
    EXPECT_EQ(shadow->gmail_history_id, 18446744073709551615ull);
    EXPECT_EQ(shadow->account_shadow->mail, "user@example.com");
    EXPECT_TRUE(shadow->path.empty());

    folder.set_folderType(raw_value(folder_type::all_mail));
    EXPECT_EQ(VLMFolderShadow::make(folder)->folder_typez, folder_type::all_mail);

    // Has an account but no label, so the label is what gets reported. The orphan below lacks both
    // and reports the account, which shows that the account is checked first.
    VLMFolder unlabelled = VLMFolder::create(t);
    unlabelled.set_account(account);
    EXPECT_TRUE(error_of([&] { VLMFolderShadow::make(unlabelled); }).is(data_error::missing_identifier));
    VLMFolder orphan = VLMFolder::create(t);
    EXPECT_TRUE(error_of([&] { VLMFolderShadow::make(orphan); }).is(data_error::missing_account));
  });
}

TEST_F(ShadowsTest, MessageShadowReportsTheFirstMissingValue) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t, "user@example.com");
    VLMThread thread = make_thread(t, account);
    VLMMessage message = make_message(t, account, thread);
    auto shadow = VLMMessageShadow::make(message);
    EXPECT_EQ(shadow->gmail_message_id, "m1");
    EXPECT_EQ(shadow->thread->gmail_thread_id, "t1");

    // The record is filled in one value at a time, and the error moves on to the next gap: message
    // id, account, thread, then the thread's own id. Reordering the checks in make would change
    // which error callers see.
    VLMMessage bare = VLMMessage::create(t);
    EXPECT_TRUE(error_of([&] { VLMMessageShadow::make(bare); }).is(data_error::missing_messageid));
    bare.set_gmailMessageId(std::string("m2"));
    EXPECT_TRUE(error_of([&] { VLMMessageShadow::make(bare); }).is(data_error::missing_account));
    bare.set_account(account);
    EXPECT_TRUE(error_of([&] { VLMMessageShadow::make(bare); }).is(data_error::missing_thread));
    VLMThread anonymous = VLMThread::create(t);
    anonymous.set_account(account);
    bare.set_thread(anonymous);
    EXPECT_TRUE(error_of([&] { VLMMessageShadow::make(bare); }).is(data_error::missing_thread_id));
  });
}

// The shadows of a bunch of messages share their account's shadow; another account's is not
// taken for it.
TEST_F(ShadowsTest, MessageShadowsShareOnlyTheShadowOfTheirOwnAccount) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount alice = make_account(t, "alice@example.com");
    VLMAccount bob = make_account(t, "bob@example.com");
    auto first = VLMMessageShadow::make(make_message(t, alice, make_thread(t, alice)));
    // Shadows are compared by identity here: the message and its thread must point to one and the
    // same account shadow, not to two equal copies.
    EXPECT_EQ(first->thread->account_shadow, first->account);

    // The second argument offers an existing account shadow for reuse. It belongs to alice, as
    // does this message, so both the message and its thread take it over.
    auto second = VLMMessageShadow::make(make_message(t, alice, make_thread(t, alice)), first->account);
    EXPECT_EQ(second->account, first->account);
    EXPECT_EQ(second->thread->account_shadow, first->account);

    // Bob's message is offered alice's shadow and must not accept it. Otherwise his message would
    // appear under her address.
    auto other = VLMMessageShadow::make(make_message(t, bob, make_thread(t, bob)), first->account);
    EXPECT_NE(other->account, first->account);
    EXPECT_EQ(other->account->mail, "bob@example.com");
    EXPECT_EQ(other->thread->account_shadow->mail, "bob@example.com");
  });
}

TEST_F(ShadowsTest, DraftShadowDecodesComposerFields) {
  struct Case {
    std::int16_t type, style;
    composer_type want_type;
    composer_style want_style;
  };
  // Type 8 still decodes to custom while 9 falls back to new_message; style 5 falls back to html.
  const Case cases[] = {
      {0, 5, composer_type::new_message, composer_style::html},
      {9, 0, composer_type::new_message, composer_style::plain},
      {4, 2, composer_type::forward, composer_style::markdown},
      {8, 1, composer_type::custom, composer_style::html},
  };
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t, "user@example.com");
    VLMThread thread = make_thread(t, account);
    for (const Case& c : cases) {
      VLMLocalMessage draft = VLMLocalMessage::create(t);
      draft.set_gmailMessageId(std::string("d1"));
      draft.set_account(account);
      draft.set_thread(thread);
      draft.set_sender(account);
      draft.set_composerType(c.type);
      draft.set_composerStyle(c.style);
      auto shadow = VLMLocalMessageShadow::make(draft);
      EXPECT_EQ(shadow->c_type, c.want_type) << c.type;
      EXPECT_EQ(shadow->c_style, c.want_style) << c.style;
      // None of the next fields was set on the draft. The subject gets a placeholder, and
      // attachments and online saving are switched on by default.
      EXPECT_EQ(shadow->subject, "No Subject");
      EXPECT_EQ(shadow->include_attachments, 1);
      EXPECT_EQ(shadow->save_online, 1);
      EXPECT_FALSE(shadow->reply_message_shadow);
    }
    VLMLocalMessage senderless = VLMLocalMessage::create(t);
    // This draft also lacks an id, an account and a thread, yet the sender is reported, so that
    // check comes before the others.
    EXPECT_TRUE(error_of([&] { VLMLocalMessageShadow::make(senderless); }).is(draft_error::missing_sender));
    // The info object can be made from the same draft that is refused above; it does not need a
    // sender.
    auto info = VLMLocalMessageInfo::make(senderless);
    EXPECT_EQ(info->draft_guid, senderless.zguid());
    EXPECT_EQ(info->end_editing, 0);
  });
}

TEST_F(ShadowsTest, NamelessAttachmentGetsThePlaceholderAndAPathInItsMessageFolder) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t, "user@example.com");
    VLMMessage message = make_message(t, account, make_thread(t, account));
    VLMAttachment attachment = VLMAttachment::create(t);
    attachment.set_message(message);
    attachment.set_gmailAttachmentId(std::string("a1"));
    auto shadow = VLMAttachmentShadow::make(attachment);
    EXPECT_EQ(shadow->name, "Unknow");
    // The folder is built from the configured path, the account's zguid, a fixed directory name
    // and the message's zguid. Only the parent directory is compared, which leaves the file name
    // itself open.
    const auto message_folder = folder.path() / "Files" / account.zguid() / "AMessages" / message.zguid();
    EXPECT_EQ(std::filesystem::path(shadow->path).parent_path(), message_folder);
    EXPECT_EQ(shadow->attachment_id, "a1");

    attachment.set_gmailAttachmentId(std::nullopt);
    EXPECT_TRUE(error_of([&] { VLMAttachmentShadow::make(attachment); }).is(data_error::missing_attachmentid));
    // Has neither message nor attachment id. The missing message is reported, so it is checked
    // before the id.
    VLMAttachment detached = VLMAttachment::create(t);
    EXPECT_TRUE(error_of([&] { VLMAttachmentShadow::make(detached); }).is(data_error::missing_message));
  });
}

TEST_F(ShadowsTest, AccountGroupActionWithoutAccountLoadsWithEmptyLists) {
  stack->perform_sync([&](Transaction& t) {
    VLMAction group = VLMAction::create(t);
    // The group flag is what allows an action to have no account. The plain action at the end of
    // the test lacks the flag and is refused.
    group.set_action_account_group(1);
    VLMAction member = VLMAction::create(t);
    member.set_action_account_group(1);
    member.set_action_type(std::string("action_archive"));
    // Only the child's side of the relationship is set; the group's list of sub-actions below is
    // expected to contain it all the same.
    member.set_parent_action(group);
    auto shadow = VLMActionShadow::make(group);
    EXPECT_EQ(shadow->act_type, vlm_action_type::none);
    EXPECT_FALSE(shadow->account_shadow);
    EXPECT_TRUE(shadow->thread_shadow.empty());
    EXPECT_TRUE(shadow->messages_shadow.empty());
    EXPECT_TRUE(shadow->folder_add_shadow.empty());
    EXPECT_TRUE(shadow->folder_remove_shadow.empty());
    ASSERT_EQ(shadow->actions_sub_shadow.size(), 1u);
    EXPECT_EQ(shadow->actions_sub_shadow[0]->act_type, vlm_action_type::archive);
    member.set_action_type(std::string("action_Archive"));  // names no type
    // The stored type name is matched with regard to case. A name that does not match gives none
    // rather than an error.
    EXPECT_EQ(VLMActionShadow::make(member)->act_type, vlm_action_type::none);

    VLMAction plain = VLMAction::create(t);
    EXPECT_TRUE(error_of([&] { VLMActionShadow::make(plain); }).is(action_error::missing_account));
  });
}

// The draft shadow inside an action takes its flags from the action. The draft default for
// attachments is 1, as the draft test shows, so the 0 below can only come from the action.
TEST_F(ShadowsTest, ActionShadowCarriesItsDraftWithTheRecordsFlags) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t, "user@example.com");
    VLMThread thread = make_thread(t, account);
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    draft.set_gmailMessageId(std::string("d1"));
    draft.set_account(account);
    draft.set_thread(thread);
    draft.set_sender(account);
    VLMAction action = VLMAction::create(t);
    action.set_action_account(account);
    action.set_draft(draft);
    action.set_draft_include_attachments(0);
    action.set_draft_delete_local(1);
    // 7 names no calendar action and has to decode to none.
    action.set_attachment_calendar_action(7);
    action.add_to_action_threads(thread);
    auto shadow = VLMActionShadow::make(action);
    ASSERT_TRUE(shadow->draft_shadow);
    EXPECT_EQ(shadow->draft_shadow->include_attachments, 0);
    EXPECT_EQ(shadow->draft_shadow->delete_local, 1);
    EXPECT_EQ(shadow->act_cal_action, calendar_action::none);
    ASSERT_EQ(shadow->thread_shadow.size(), 1u);
    EXPECT_EQ(shadow->act_create_date, action.createDate());
  });
}

// A shadow keeps a reference to its record next to the copied values. The reference is resolved in
// a given transaction with in(t) and comes back empty once the record has been deleted.
TEST_F(ShadowsTest, ShadowEntityReadsAsAbsentOnceDeleted) {
  auto shadow = stack->perform_sync([&](Transaction& t) {
    VLMAccount account = make_account(t, "user@example.com");
    VLMSignature signature = VLMSignature::create(t);
    signature.set_account(account);
    return VLMSignatureShadow::make(signature);
  });
  stack->perform_sync([&](Transaction& t) {
    VLMSignature signature = shadow->signature.in(t);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature.zguid(), shadow->zguid);
    // Only the account is deleted, but the next transaction expects the signature to be gone too,
    // so the test also relies on the delete reaching the account's signatures.
    t.delete_object(shadow->account->account.in(t).object());
  });
  stack->perform_sync([&](Transaction& t) {
    EXPECT_FALSE(shadow->signature.in(t));
    EXPECT_FALSE(shadow->account->account.in(t));
  });
  // Read outside a transaction and after the delete: the mail was copied when the shadow was made
  // and does not depend on the record.
  EXPECT_EQ(shadow->account->mail, "user@example.com");
}

}  // namespace
