// New, reply, reply-all, forward and custom drafts over a store of two accounts (Ann with an
// alias, Bob), a unified account and source messages in Inbox and Sent: subjects, recipients,
// the sender choice, threading headers, carried attachments, failures, and the local copy of a
// synced draft.
#include "Drafts/DraftsFixture.h"
#include "Drafts/Create/VLMDraftRecipients.h"
#include "Drafts/Create/VLMDraftUtility.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Platform/Data/Uuid.h"
#include "Store/Files/VLMPathUtility.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Mails = std::multiset<std::string>;

// A multiset makes the comparison blind to order but not to repeats, so an address added twice
// fails the test. An address without a mail shows up as "?" instead of vanishing from the result.
Mails mails_of(const std::vector<VLMAddress>& addresses) {
  Mails out;
  for (const VLMAddress& a : addresses) out.insert(a.mail().value_or("?"));
  return out;
}

VLMAddress raw_address(nova::data::Transaction& t, const std::string& mail) {
  VLMAddress address = VLMAddress::create(t);
  address.set_mail(mail);
  return address;
}

// A source message's headers; mails are stored exactly as written.
struct SourceSpec {
  std::string from;
  // The rows below fill this struct by position: from, to, cc, bcc, reply_to. A row may stop early
  // and the remaining lists stay empty. To give a Reply-To, a row must therefore write out the
  // lists before it, with {} for an empty one.
  std::vector<std::string> to, cc, bcc, reply_to;
  std::string subject = "Plan";
};

// Builds on the base fixture's store, its Ann account and her inbox. Tests keep object ids between
// transactions and look the objects up again inside the next one, so members hold ids rather than
// accounts or folders.
class DraftCreationTest : public VLMDraftsFixture {
 protected:
  // The base set-up has to run first, because the lines below use the stack and Ann's account.
  void SetUp() override {
    VLMDraftsFixture::SetUp();
    // The configuration is shared by the whole process, so its old path is kept here and put back
    // in TearDown. Without that, later tests would go on using this test's folder for message
    // files.
    saved_file_path = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
    stack->perform_sync([&](Transaction& t) {
      VLMAccount a = ann(t);
      a.set_accountState(raw_value(account_state::enabled));
      // Ann gets order 2 and Bob order 1, although Bob is created later. A choice by order gives
      // Bob, while a choice by creation would give Ann, so the unified-folder row of SenderChoice
      // can tell the two apart.
      a.set_order(2);
      // The alias has a mail and an account type of its own and points to Ann as its owner. Tests
      // can therefore tell the address a draft is sent from and the account it is stored under
      // apart.
      VLMAlias alias = VLMAlias::create(t);
      alias.set_mail(std::string("ann.alt@example.org"));
      alias.set_alias(1);
      alias.set_accountType(raw_value(account_type::gmail));
      alias.set_account(a);
      alias_id = alias.object_id();
      ann_drafts = add_folder(t, a, folder_type::draft);
      ann_sent = add_folder(t, a, folder_type::sent);

      VLMAccount b = VLMAccount::create(t);
      b.set_mail(std::string("bob@example.org"));
      b.set_accountType(raw_value(account_type::gmail));
      b.set_accountState(raw_value(account_state::enabled));
      b.set_order(1);
      bob = b.object_id();
      bob_inbox = add_folder(t, b, folder_type::inbox);
      // The id is not kept: SenderChoice finds a draft's Drafts folder through the draft itself
      // and compares the mail of that folder's account.
      add_folder(t, b, folder_type::draft);

      // The unified account has no mail and no order. It is enabled and has a Drafts folder too,
      // so picking it by mistake as a sender would not be stopped by its state or by a missing
      // folder.
      VLMAccount all = VLMAccount::create(t);
      all.set_accountType(raw_value(account_type::all));
      all.set_accountState(raw_value(account_state::enabled));
      unified_inbox = add_folder(t, all, folder_type::inbox);
      unified_sent = add_folder(t, all, folder_type::sent);
      add_folder(t, all, folder_type::draft);
    });
  }
  void TearDown() override {
    VLMConfig::shared().app_file_path = saved_file_path;
    VLMDraftsFixture::TearDown();
  }

  // Returns the id, not the folder, so that later transactions can fetch the folder again.
  static ObjectId add_folder(Transaction& t, const VLMAccount& account, folder_type type) {
    VLMFolder f = VLMFolder::create(t);
    f.set_folderType(raw_value(type));
    f.set_account(account);
    return f.object_id();
  }

  // A stored message of the account in the folder, with a thread and a Message-ID row.
  ObjectId make_source(ObjectId account_id, ObjectId folder_id, const SourceSpec& spec) {
    // Each call adds a new message, a new thread and new Message-ID rows, yet the id texts are the
    // same every time. Tests that make several sources must tell them apart by object id and not
    // by Message-ID or Gmail thread id.
    return stack->perform_sync([&](Transaction& t) {
      VLMMessage m = VLMMessage::create(t);
      m.set_account(VLMAccount(t.object(account_id)));
      m.add_to_folders(VLMFolder(t.object(folder_id)));
      m.set_subject(spec.subject);
      // Just the text form of the thread id is set here. The reply test expects the draft's
      // numeric threadId to be this text read as hexadecimal.
      m.set_gmailThreadId(std::string("18c2f0a1b2c3d4e5"));
      m.set_from(raw_address(t, spec.from));
      for (const auto& mail : spec.to) m.add_to_to(raw_address(t, mail));
      for (const auto& mail : spec.cc) m.add_to_cc(raw_address(t, mail));
      for (const auto& mail : spec.bcc) m.add_to_bcc(raw_address(t, mail));
      for (const auto& mail : spec.reply_to) m.add_to_replyTo(raw_address(t, mail));
      VLMMessageId own = VLMMessageId::create(t);
      own.set_messageId(std::string("own@example.org"));
      m.set_messageId(own);
      // The source already refers to an earlier message, so a reply has to carry two references:
      // this one and the source's own id.
      VLMMessageId earlier = VLMMessageId::create(t);
      earlier.set_messageId(std::string("earlier@example.org"));
      m.add_to_references(earlier);
      VLMThread thread = VLMThread::create(t);
      thread.set_account(m.account());
      thread.set_gmailThreadId(std::string("18c2f0a1b2c3d4e5"));
      m.set_thread(thread);
      return m.object_id();
    });
  }

  // Inline and external attachments of the message, downloaded (with a file) and not.
  void add_attachments(ObjectId message_id) {
    struct Kind {
      const char* name;
      int external, downloaded;
    };
    // The four rows cover both flags in both states. What a draft carries depends on the first
    // flag and the composer type; whether it is copied or reported as missing depends on the
    // second.
    static const Kind kinds[] = {
        {"inline.png", 0, 1}, {"inline-missing.png", 0, 0}, {"doc.pdf", 1, 1}, {"doc-missing.pdf", 1, 0}};
    stack->perform_sync([&](Transaction& t) {
      for (const Kind& kind : kinds) {
        VLMAttachment a = VLMAttachment::create(t);
        a.set_message(VLMMessage(t.object(message_id)));
        a.set_name(std::string(kind.name));
        a.set_external(kind.external);
        a.set_downloaded(kind.downloaded);
        a.set_contentId(std::string("cid-") + kind.name);
        // The file's content is the attachment's own name. After a copy, reading the file shows
        // whether the right one arrived, not merely that some file exists.
        if (kind.downloaded) nova::test::write_file(VLMPathUtility::get_attachment_path(a), kind.name);
      }
    });
  }

  // A null id leaves its reference unset. That is how the failure test describes a composer
  // without a selected folder, and how new and custom drafts go without a source.
  VLMComposerInfo info_for(composer_type type, ObjectId selected, ObjectId source = {}) const {
    VLMComposerInfo info = VLMComposerInfo::init();
    info.type = type;
    // The references are built from live objects, which needs a transaction; the info itself is
    // handed out afterwards and used in later ones.
    stack->perform_sync([&](Transaction& t) {
      if (selected) info.selected_folder = VLMShadowRef<VLMFolder>(VLMFolder(t.object(selected)));
      if (source) info.reply_message = VLMShadowRef<VLMMessage>(VLMMessage(t.object(source)));
    });
    return info;
  }
  // Used for editing_message, which info_for leaves unset, to open an existing draft in the
  // editor.
  VLMShadowRef<VLMMessage> message_ref(ObjectId id) const {
    return stack->perform_sync([&](Transaction& t) { return VLMShadowRef<VLMMessage>(VLMMessage(t.object(id))); });
  }

  // Makes the draft and hands it to `check` inside the same transaction.
  void create(VLMComposerInfo info, const std::function<void(Transaction&, VLMLocalMessage&)>& check) {
    stack->perform_sync([&](Transaction& t) {
      VLMLocalMessage draft = VLMDraftUtility::create_draft(info, *preferences, t);
      check(t, draft);
    });
  }

  // The error the creation fails with; checks that no local draft was left.
  VLMError creation_error(VLMComposerInfo info) {
    // Kept outside the try block so that the error outlives the failed transaction and the store
    // can be counted in a new one.
    std::optional<VLMError> caught;
    try {
      stack->perform_sync([&](Transaction& t) { VLMDraftUtility::create_draft(info, *preferences, t); });
    } catch (const VLMError& error) {
      caught = error;
    }
    // This counts the local drafts of the whole store, so the helper suits only tests that have
    // not made a draft before calling it.
    EXPECT_EQ(local_draft_count(), 0u);
    if (!caught) {
      // The failure must be recorded here, because the value returned below is itself an expected
      // error in one row of FailuresLeaveNoDraft. Without it, a creation that wrongly succeeded
      // would pass that row.
      ADD_FAILURE() << "creation did not fail";
      return VLMError(draft_error::missing_draft);
    }
    return *caught;
  }

  std::size_t local_draft_count() {
    return stack->perform_sync([&](Transaction& t) { return t.count(VLMLocalMessage::request()); });
  }

  // A preference store of the test's own, with its registered defaults, in a folder of its own:
  // fresh_preferences() starts another.
  std::unique_ptr<VLMPreferenceData> fresh_preferences() {
    auto made = std::make_unique<VLMPreferenceData>();
    // The counter is raised before use, giving folders "1", "2" and so on, so a new store never
    // loads what an earlier one saved. The folder has to exist before load is called.
    const std::filesystem::path place = preferences_folder.path() / std::to_string(++preference_stores);
    std::filesystem::create_directories(place);
    made->load(place.string());
    return made;
  }
  // This folder and the counter must stay declared above preferences. Members are initialized in
  // order of declaration, and the initializer of preferences calls fresh_preferences, which uses
  // both.
  nova::test::ScratchFolder preferences_folder;
  int preference_stores = 0;
  std::unique_ptr<VLMPreferenceData> preferences = fresh_preferences();
  std::optional<std::string> saved_file_path;
  ObjectId alias_id, ann_drafts, ann_sent, bob, bob_inbox, unified_inbox, unified_sent;
};

// The old prefix goes and the new one is added once: a reply to "Fwd: x" becomes "Re: x", and a
// forward of "Re: x" becomes "Fwd: x". The prefixes AW and VS are taken off in either kind without
// a new one, so " \tAW: x" ends as "x", leading blanks included. "İLT: x" comes back from a
// forward unchanged.
TEST_F(DraftCreationTest, SubjectsGetOnePrefixOfTheirKind) {
  struct Case {
    // Optional, because a source whose subject was never set is a case of its own.
    std::optional<std::string> subject;
    composer_type type;
    std::string expected;
  } cases[] = {
      {"Re: x", composer_type::reply, "Re: x"},
      {"Fwd: x", composer_type::reply, "Re: x"},
      {"Fwd: x", composer_type::reply_all, "Re: x"},
      {" \tAW: x", composer_type::reply, "x"},
      {" \tAW: x", composer_type::forward, "x"},
      {"vs: x", composer_type::reply, "x"},
      {"VS: x", composer_type::forward, "x"},
      {"x", composer_type::reply, "Re: x"},
      {"Fwd: x", composer_type::forward, "Fwd: x"},
      {"Re: x", composer_type::forward, "Fwd: x"},
      {"x", composer_type::forward, "Fwd: x"},
      {"İLT: x", composer_type::forward, "İLT: x"},
      {"x", composer_type::new_message, ""},
      {"x", composer_type::custom, ""},
      {std::nullopt, composer_type::reply, ""},
  };
  stack->perform_sync([&](Transaction& t) {
    for (const Case& c : cases) {
      VLMMessage source = VLMMessage::create(t);
      if (c.subject) source.set_subject(*c.subject);
      EXPECT_EQ(VLMDraftUtility::reply_subject(c.type, source), c.expected) << c.subject.value_or("(none)");
    }
    // A null source message must be accepted as well, not just one without a subject.
    EXPECT_EQ(VLMDraftUtility::reply_subject(composer_type::reply, VLMMessage()), "");
  });
}

TEST_F(DraftCreationTest, NewAndCustomDraftSubjects) {
  // The "?" fallback makes a subject that was never set differ from the expected one, so the draft
  // must really have its subject written.
  create(info_for(composer_type::new_message, inbox),
         [](Transaction&, VLMLocalMessage& draft) { EXPECT_EQ(draft.subject().value_or("?"), ""); });
  // A custom draft takes its subject from the info. reply_subject is no help there, as the custom
  // row of the test above shows.
  VLMComposerInfo custom = info_for(composer_type::custom, inbox);
  custom.custom_subject = "Given";
  create(custom, [](Transaction&, VLMLocalMessage& draft) { EXPECT_EQ(draft.subject().value_or("?"), "Given"); });
}

TEST_F(DraftCreationTest, ReplyRecipients) {
  struct Case {
    const char* name;
    bool in_sent;  // the source lies in Ann's Sent folder, which is selected
    composer_type type;
    SourceSpec source;
    // Being multisets, these also check for repeats: with eve in both From and To, a second eve in
    // the draft's To would fail the last row.
    Mails to, cc, bcc;
  } cases[] = {
      {"reply to a Sent message goes to its To minus own addresses", true, composer_type::reply,
       {"ann@example.org", {"carl@example.org", "ANN@example.org", "ann.alt@example.org", "dora@example.org"}},
       {"carl@example.org", "dora@example.org"}, {}, {}},
      {"Reply-To not own alone", false, composer_type::reply,
       {"eve@example.org", {"ann@example.org"}, {"gil@example.org"}, {}, {"frank@example.org"}},
       {"frank@example.org"}, {}, {}},
      {"an own Reply-To is passed over", false, composer_type::reply,
       {"eve@example.org", {"carl@example.org"}, {}, {}, {"ann@example.org"}},
       {"eve@example.org"}, {}, {}},
      {"reply-all goes to Reply-To, To and From", false, composer_type::reply_all,
       {"eve@example.org", {"ann@example.org", "ivy@example.org"}, {"gil@example.org"}, {}, {"frank@example.org"}},
       {"frank@example.org", "ivy@example.org", "eve@example.org"}, {"gil@example.org"}, {}},
      {"own message outside Sent goes back to the own address", false, composer_type::reply,
       {"ann@example.org", {"ann@example.org"}}, {"ann@example.org"}, {}, {}},
      {"reply-all keeps Bcc and drops own addresses from To and Cc only", false, composer_type::reply_all,
       {"eve@example.org", {"Ann@Example.org", "ivy@example.org"}, {"ANN@EXAMPLE.ORG", "gil@example.org"},
        {"ann@example.org", "hal@example.org"}},
       {"ivy@example.org", "eve@example.org"}, {"gil@example.org"}, {"ann@example.org", "hal@example.org"}},
      {"two To differing only in letter case both stay", false, composer_type::reply_all,
       {"eve@example.org", {"Joe@example.org", "joe@example.org"}},
       {"Joe@example.org", "joe@example.org", "eve@example.org"}, {}, {}},
      {"a From also in To occurs once", false, composer_type::reply_all,
       {"eve@example.org", {"eve@example.org"}}, {"eve@example.org"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The source belongs to Ann in every row. Where in_sent is set, the message lies in her Sent
    // folder and that same folder is selected, so this test does not separate the two conditions.
    const ObjectId source = make_source(account, c.in_sent ? ann_sent : inbox, c.source);
    create(info_for(c.type, c.in_sent ? ann_sent : inbox, source), [&](Transaction&, VLMLocalMessage& draft) {
      EXPECT_EQ(mails_of(draft.to()), c.to);
      EXPECT_EQ(mails_of(draft.cc()), c.cc);
      EXPECT_EQ(mails_of(draft.bcc()), c.bcc);
      // ASSERT leaves just this lambda, so the loop goes on with the next row. It guards the line
      // below, which reads the mail of From.
      ASSERT_TRUE(draft.from());
      // The sender stays Ann's main address in every row, even in the first, where the alias is
      // among the source's To addresses as well.
      EXPECT_EQ(draft.from().mail().value_or(""), "ann@example.org");
    });
  }
}

// Ann answers from her alias ann.alt: her main address and her other alias are hers as well.
TEST_F(DraftCreationTest, AnAliasCountsEveryAddressOfItsAccountAsOwn) {
  // A second alias is needed: with ann.alt as the sender, ann.home is an address that belongs to
  // neither the sender nor the main account, yet has to count as own.
  stack->perform_sync([&](Transaction& t) {
    VLMAlias home = VLMAlias::create(t);
    home.set_mail(std::string("ann.home@example.org"));
    home.set_alias(1);
    home.set_accountType(raw_value(account_type::gmail));
    home.set_account(ann(t));
  });
  struct Case {
    const char* name;
    bool in_sent;
    composer_type type;
    SourceSpec source;
    // There is no Bcc column, as ReplyRecipients covers it. In the last row From, To and Cc are
    // all Ann's, so removing own addresses leaves nothing, and To falls back to the From address
    // while Cc stays empty.
    Mails to, cc;
  } cases[] = {
      {"reply-all drops the main address and the other alias from To and Cc", false, composer_type::reply_all,
       {"eve@example.org", {"ann.alt@example.org", "ANN@example.org", "ivy@example.org"},
        {"ann.home@example.org", "gil@example.org"}, {}, {}},
       {"ivy@example.org", "eve@example.org"}, {"gil@example.org"}},
      {"the main address as Reply-To is passed over", false, composer_type::reply,
       {"eve@example.org", {"ann.alt@example.org"}, {}, {}, {"ann@example.org"}}, {"eve@example.org"}, {}},
      {"a reply to a Sent message leaves out every own address", true, composer_type::reply,
       {"ann@example.org", {"ann.home@example.org", "carl@example.org"}, {}, {}, {}}, {"carl@example.org"}, {}},
      {"a From of the main address goes back only when nothing else is left", false, composer_type::reply_all,
       {"ann@example.org", {"ann.alt@example.org"}, {"ann.home@example.org"}, {}, {}}, {"ann@example.org"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ObjectId source = make_source(account, c.in_sent ? ann_sent : inbox, c.source);
    stack->perform_sync([&](Transaction& t) {
      // The alias is passed where an account is expected. Calling the recipient step directly
      // fixes the sender to ann.alt and leaves the choice of sender, which create_draft would
      // make, out of this test.
      const VLMAccount alias(t.object(alias_id));
      const VLMFilledRecipients filled =
          VLMDraftRecipientUtility::fill_recipients(c.type, alias, VLMMessage(t.object(source)), t);
      ASSERT_TRUE(filled.from);
      EXPECT_EQ(filled.from->mail().value_or(""), "ann.alt@example.org");
      // The lists are optional, and an absent one counts as an empty one here.
      EXPECT_EQ(mails_of(filled.to.value_or(std::vector<VLMAddress>{})), c.to);
      EXPECT_EQ(mails_of(filled.cc.value_or(std::vector<VLMAddress>{})), c.cc);
    });
  }
}

TEST_F(DraftCreationTest, SenderChoice) {
  const ObjectId to_alias = make_source(account, inbox, {"eve@example.org", {"ann.alt@example.org"}});
  const ObjectId bobs = make_source(bob, bob_inbox, {"eve@example.org", {"bob@example.org"}});
  const ObjectId to_ann = make_source(account, inbox, {"eve@example.org", {"ann@example.org"}});
  const ObjectId anns_sent = make_source(account, ann_sent, {"ann@example.org", {"bob@example.org"}});
  // Ann comes first in To, and her inbox is selected in the row that uses this message. Bob is
  // expected nevertheless, because the message lies in his account.
  const ObjectId bobs_to_both = make_source(bob, bob_inbox, {"eve@example.org", {"ann@example.org", "bob@example.org"}});
  struct Case {
    const char* name;
    composer_type type;
    std::vector<std::pair<const char*, const char*>> prefs;
    // In the last row these point to different accounts: Bob's inbox is selected while the source
    // is Ann's. The reply goes out from Ann, so for a reply the "selected account" setting follows
    // the source.
    ObjectId selected, source;
    std::string sender, owner;
  } cases[] = {
      {"last used without a last sender: the selected folder's account", composer_type::new_message,
       {{vlm_pref::default_sender, vlm_pref::sender_last_used}}, bob_inbox, {}, "bob@example.org",
       "bob@example.org"},
      {"last used with a last sender", composer_type::new_message,
       {{vlm_pref::default_sender, vlm_pref::sender_last_used}, {vlm_pref::last_sender, "ANN.alt@example.org"}},
       bob_inbox, {}, "ann.alt@example.org", "ann@example.org"},
      {"a unified folder: the first enabled account by order", composer_type::new_message, {}, unified_inbox, {},
       "bob@example.org", "bob@example.org"},
      {"an address as default sender", composer_type::mail_to, {{vlm_pref::default_sender, "ann@example.org"}},
       bob_inbox, {}, "ann@example.org", "ann@example.org"},
      {"reply to mail addressed to an alias: the alias, stored under its owner", composer_type::reply, {}, inbox,
       to_alias, "ann.alt@example.org", "ann@example.org"},
      {"forward: the source's account", composer_type::forward, {}, inbox, bobs, "bob@example.org",
       "bob@example.org"},
      {"global reply holding an address", composer_type::reply, {{vlm_pref::global_reply, "bob@example.org"}}, inbox,
       to_ann, "bob@example.org", "bob@example.org"},
      {"a unified Sent folder: the source's account", composer_type::reply, {}, unified_sent, anns_sent,
       "ann@example.org", "ann@example.org"},
      {"the source's own account first among the addressed ones", composer_type::reply_all, {}, inbox, bobs_to_both,
       "bob@example.org", "bob@example.org"},
      {"global reply on the selected account", composer_type::reply_all,
       {{vlm_pref::global_reply, vlm_pref::sender_selected_account}}, bob_inbox, to_ann, "ann@example.org",
       "ann@example.org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each row keeps one row's choices from reaching the next. It must be in place
    // before the values are set, and create reads the member again at its call.
    preferences = fresh_preferences();
    for (const auto& [key, value] : c.prefs) preferences->set_value(key, std::string(value));
    create(info_for(c.type, c.selected, c.source), [&](Transaction&, VLMLocalMessage& draft) {
      EXPECT_EQ(draft.sender().mail().value_or(""), c.sender);
      EXPECT_EQ(draft.account().mail().value_or(""), c.owner);
      EXPECT_EQ(draft.from().mail().value_or(""), c.sender);
      // The draft lies in its sender's Drafts only, not in those of the selected folder's account.
      std::vector<std::string> drafts_of;
      for (const VLMFolder& f : draft.folders())
        if (f.folderType() == raw_value(folder_type::draft)) drafts_of.push_back(f.account().mail().value_or("?"));
      // Comparing the whole list catches a draft in no Drafts folder, in the wrong one, or in two
      // at once.
      EXPECT_EQ(drafts_of, std::vector<std::string>{c.owner});
    });
  }
}

// The compose path makes its drafts with the application's preference store, where the
// Preferences window's sender rows and the send keep the sender choices.
TEST_F(DraftCreationTest, TheApplicationsSenderChoicesReachNewDrafts) {
  // These rows go through the create_draft overload without a preferences argument, so they show
  // which store it reads. The private store of the fixture plays no part here.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> prefs;
    std::string sender;
  } cases[] = {
      {"the default sender chosen in the Preferences window", {{vlm_pref::default_sender, "bob@example.org"}},
       "bob@example.org"},
      {"the last sender the send stored",
       {{vlm_pref::default_sender, vlm_pref::sender_last_used}, {vlm_pref::last_sender, "bob@example.org"}},
       "bob@example.org"},
      {"the selected folder's account", {{vlm_pref::default_sender, vlm_pref::sender_selected_account}},
       "ann@example.org"},
  };
  VLMPreferenceData& application = VLMPreferenceData::shared();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Values stay in the shared store from row to row. The third row thus runs with last_sender
    // still naming Bob and expects Ann, so the stored last sender must not count once
    // default_sender says otherwise.
    for (const auto& [key, value] : c.prefs) application.set_value(key, std::string(value));
    VLMComposerInfo info = info_for(composer_type::new_message, inbox);
    stack->perform_sync(
        [&](Transaction& t) { EXPECT_EQ(VLMDraftUtility::create_draft(info, t).sender().mail().value_or(""), c.sender); });
  }
  // The shared store outlives this test, so the default sender is set to the selected account
  // again. Otherwise the choice made in a row above could steer tests that run later in the
  // process.
  application.set_value(vlm_pref::default_sender, std::string(vlm_pref::sender_selected_account));
  application.wait_until_idle();
}

TEST_F(DraftCreationTest, NoEnabledAccountUnderAUnifiedFolderFails) {
  stack->perform_sync([&](Transaction& t) {
    // The unified account is left enabled on purpose: the creation must still fail, which shows
    // that it does not count as a sender.
    for (VLMAccount a : VLMAccount::fetch(t, VLMAccount::request()))
      if (a.accountType() != raw_value(account_type::all)) a.set_accountState(raw_value(account_state::disabled));
  });
  EXPECT_TRUE(creation_error(info_for(composer_type::new_message, unified_inbox)).is(draft_error::missing_sender_account));
}

TEST_F(DraftCreationTest, ReplyCarriesThreadingHeadersAndAFreshIdentity) {
  const ObjectId source = make_source(account, inbox, {"eve@example.org", {"ann@example.org"}});
  create(info_for(composer_type::reply, inbox, source), [&](Transaction& t, VLMLocalMessage& draft) {
    const VLMMessage original(t.object(source));
    ASSERT_EQ(draft.inReplyTo().size(), 1u);
    // The draft has to point to the same Message-ID row as the source, not to a new row with equal
    // text.
    EXPECT_EQ(draft.inReplyTo().front(), original.messageId());
    std::set<std::string> references;
    for (const VLMMessageId& r : draft.references()) references.insert(r.messageId().value_or(""));
    // The source's own references come over and its own Message-ID joins them. A set is enough,
    // since the order of the references is not checked here.
    EXPECT_EQ(references, (std::set<std::string>{"earlier@example.org", "own@example.org"}));
    EXPECT_EQ(draft.thread(), original.thread());
    EXPECT_EQ(draft.gmailThreadId().value_or(""), "18c2f0a1b2c3d4e5");
    // The source's Gmail thread id "18c2f0a1b2c3d4e5" is 16 hexadecimal digits, which fill an
    // unsigned 64-bit number exactly.
    EXPECT_EQ(draft.threadId(), 0x18c2f0a1b2c3d4e5ULL);

    ASSERT_TRUE(draft.messageId());
    const std::string id = draft.messageId().messageId().value_or("");
    EXPECT_FALSE(id.empty());
    // The stored id is bare, without the angle brackets that enclose it in a mail header, just as
    // the source's ids are stored.
    EXPECT_EQ(id.find_first_of("<>"), std::string::npos);
    EXPECT_NE(id, "own@example.org");

    // Drafts must be the sole folder: the reply is not also filed in the inbox where its source
    // lies.
    ASSERT_EQ(draft.folders().size(), 1u);
    EXPECT_EQ(draft.folders().front().object_id(), ann_drafts);
    EXPECT_EQ(draft.local_draft(), 1);
    EXPECT_EQ(draft.local_editing_draft(), 1);
    EXPECT_EQ(draft.messageType(), 1);
    EXPECT_EQ(draft.composerType(), raw_value(composer_type::reply));
    // The new draft has a UUID of its own in this field: 36 characters, which are 32 hexadecimal
    // digits and 4 hyphens, with the letters in upper case.
    const std::string uuid = draft.gmailMessageId().value_or("");
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_TRUE(nova::data::parse_uuid(uuid));
    // The parameter is an unsigned char because islower is undefined for negative values, which a
    // plain char can hold.
    EXPECT_TRUE(std::none_of(uuid.begin(), uuid.end(), [](unsigned char c) { return std::islower(c); })) << uuid;
    // The message's directory must exist on disk as soon as the draft does, even though this reply
    // has no attachments.
    EXPECT_TRUE(fs::is_directory(VLMPathUtility::get_message_path(draft, false)));
  });
}

TEST_F(DraftCreationTest, ForwardCarriesNoThreadingHeaders) {
  const ObjectId source = make_source(account, inbox, {"eve@example.org", {"ann@example.org"}});
  create(info_for(composer_type::forward, inbox, source), [&](Transaction& t, VLMLocalMessage& draft) {
    EXPECT_TRUE(draft.inReplyTo().empty());
    EXPECT_TRUE(draft.references().empty());
    // A forward begins apart from the source's conversation. The check accepts a thread of its own
    // as well as none.
    EXPECT_NE(draft.thread(), VLMMessage(t.object(source)).thread());
    EXPECT_TRUE(draft.to().empty());
    EXPECT_EQ(draft.subject().value_or(""), "Fwd: Plan");
  });
}

TEST_F(DraftCreationTest, CarriedAttachments) {
  struct Case {
    composer_type type;
    // An attachment takes two steps to get in. The composer type decides first: replies want the
    // inline ones, a forward wants all four. Then the download flag splits those, so a forward
    // carries inline.png and doc.pdf and reports the two others as missing.
    std::set<std::string> names;
    std::set<std::string> missing;  // would be carried, but not downloaded
  } cases[] = {
      {composer_type::reply, {"inline.png"}, {"inline-missing.png"}},
      {composer_type::reply_all, {"inline.png"}, {"inline-missing.png"}},
      {composer_type::forward, {"inline.png", "doc.pdf"}, {"inline-missing.png", "doc-missing.pdf"}},
      {composer_type::new_message, {}, {}},
  };
  // One source serves all rows, so each row also shows that making the earlier drafts left its
  // attachments in place.
  const ObjectId source = make_source(account, inbox, {"eve@example.org", {"ann@example.org"}});
  add_attachments(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(raw_value(c.type));
    // This info is not const, and create is not used, because create_draft writes the missing
    // names into it and they are read after the transaction.
    VLMComposerInfo info = info_for(c.type, inbox, c.type == composer_type::new_message ? ObjectId() : source);
    stack->perform_sync([&](Transaction& t) {
      const VLMLocalMessage draft = VLMDraftUtility::create_draft(info, *preferences, t);
      std::set<std::string> names;
      for (const VLMAttachment& a : draft.attachments()) {
        names.insert(a.name().value_or(""));
        // The draft's attachments must be local rows of its own, not the source's rows attached a
        // second time.
        EXPECT_TRUE(VLMLocalAttachment::cast(a.object()));
        // The external flag has to survive the copy; doc.pdf is the one carried file that has it
        // set.
        EXPECT_EQ(a.external() == 1, a.name() == std::string("doc.pdf"));
        const fs::path file = VLMPathUtility::get_attachment_path(a);
        // Into the draft's folder, each file in a folder of its own.
        EXPECT_EQ(file.parent_path().parent_path(), VLMPathUtility::get_message_path(draft, false));
        EXPECT_EQ(nova::test::read_file(file), a.name().value_or(""));
      }
      EXPECT_EQ(names, c.names);
    });
    // Turned into a set, so the order of the names is left open in this test.
    EXPECT_EQ(std::set<std::string>(info.missing_attachments.begin(), info.missing_attachments.end()), c.missing);
  }
}

TEST_F(DraftCreationTest, CustomDraftTakesTheGivenRecipientsAndAttachments) {
  const fs::path given = folder.path() / "given.txt";
  nova::test::write_file(given, "given");
  VLMComposerInfo info = info_for(composer_type::custom, inbox);
  // Two To entries are given and one recipient is expected: the second entry has to be dropped
  // without failing the creation.
  info.to = {VLMComposerAddress("to@example.org", "To"), VLMComposerAddress("")};
  info.bcc = {VLMComposerAddress("bcc@example.org")};
  info.custom_html = "<p>Hello</p>";
  info.attachments = {VLMComposerAttachment::init_with_url(given, false, true)};
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = VLMDraftUtility::create_draft(info, *preferences, t);
    EXPECT_EQ(mails_of(draft.to()), (Mails{"to@example.org"}));
    EXPECT_TRUE(draft.cc().empty());
    EXPECT_EQ(mails_of(draft.bcc()), (Mails{"bcc@example.org"}));
    // Searching for the text, not comparing the whole body, leaves room for markup that the
    // creation may put around it.
    EXPECT_NE(draft.html().value_or("").find("Hello"), std::string::npos);
    ASSERT_EQ(draft.attachments().size(), 1u);
    // The creation writes the new row's zguid back into the caller's info, which ties the
    // composer's entry to the stored attachment. This is why the test passes its own info and not
    // a copy.
    EXPECT_EQ(info.attachments.front().original_attachment_zguid, draft.attachments().front().zguid());
    EXPECT_EQ(nova::test::read_file(VLMPathUtility::get_attachment_path(draft.attachments().front())), "given");
  });
}

TEST_F(DraftCreationTest, FailuresLeaveNoDraft) {
  // Each account lacks exactly one thing. Cy has a mail but no Drafts folder; Dee has a Drafts
  // folder but no mail. Each failure can then have just one cause.
  ObjectId no_drafts_folder, mailless_folder;
  stack->perform_sync([&](Transaction& t) {
    VLMAccount cy = VLMAccount::create(t);
    cy.set_mail(std::string("cy@example.org"));
    cy.set_accountType(raw_value(account_type::gmail));
    cy.set_accountState(raw_value(account_state::enabled));
    no_drafts_folder = add_folder(t, cy, folder_type::inbox);
    VLMAccount dee = VLMAccount::create(t);
    dee.set_accountType(raw_value(account_type::gmail));
    dee.set_accountState(raw_value(account_state::enabled));
    mailless_folder = add_folder(t, dee, folder_type::inbox);
    add_folder(t, dee, folder_type::draft);
  });
  struct Case {
    const char* name;
    // The infos are built while the table is filled, after the transaction above has ended,
    // because info_for looks the folders up in a transaction of its own.
    VLMComposerInfo info;
    draft_error error;
  } cases[] = {
      {"no selected folder", info_for(composer_type::new_message, {}), draft_error::missing_selected_folder},
      {"no Drafts folder", info_for(composer_type::new_message, no_drafts_folder), draft_error::missing_draft_folder},
      {"sender without mail", info_for(composer_type::new_message, mailless_folder), draft_error::missing_sender_mail},
      {"editor without a draft", info_for(composer_type::editor, inbox), draft_error::missing_draft},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The helper requires an empty draft count on every pass, so a draft left behind by one row
    // would fail the following rows as well.
    EXPECT_TRUE(creation_error(c.info).is(c.error));
  }
}

TEST_F(DraftCreationTest, OpeningASyncedDraftReplacesItByALocalCopy) {
  ObjectId synced;
  // The synced draft gets recipients of all four kinds, Gmail ids, a Message-ID and a thread, so
  // that a field lost in the copy shows up in the checks below.
  stack->perform_sync([&](Transaction& t) {
    VLMMessage m = VLMMessage::create(t);
    m.set_account(ann(t));
    m.add_to_folders(VLMFolder(t.object(ann_drafts)));
    m.set_gmailMessageId(std::string("17aa"));
    m.set_gmailThreadId(std::string("17ab"));
    m.set_threadId(0x17ab);
    m.set_subject(std::string("Synced"));
    m.set_html(std::string("<p>Body</p>"));
    m.add_to_to(raw_address(t, "to@example.org"));
    m.add_to_cc(raw_address(t, "cc@example.org"));
    m.add_to_bcc(raw_address(t, "bcc@example.org"));
    m.add_to_replyTo(raw_address(t, "reply@example.org"));
    // The copy must take over this Message-ID, unlike a reply, which gets a fresh one. The count
    // at the end of the test shows that its row is not doubled either.
    VLMMessageId own = VLMMessageId::create(t);
    own.set_messageId(std::string("synced@example.org"));
    m.set_messageId(own);
    VLMThread thread = VLMThread::create(t);
    thread.set_account(ann(t));
    m.set_thread(thread);
    synced = m.object_id();
  });
  add_attachments(synced);
  VLMComposerInfo info = info_for(composer_type::editor, inbox);
  info.editing_message = message_ref(synced);
  ObjectId copy_id;
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage copy = VLMDraftUtility::create_draft(info, *preferences, t);
    copy_id = copy.object_id();
    EXPECT_EQ(mails_of(copy.to()), (Mails{"to@example.org"}));
    EXPECT_EQ(mails_of(copy.cc()), (Mails{"cc@example.org"}));
    EXPECT_EQ(mails_of(copy.bcc()), (Mails{"bcc@example.org"}));
    EXPECT_EQ(mails_of(copy.replyTo()), (Mails{"reply@example.org"}));
    // The local copy keeps the Gmail ids of the draft it replaces, where a reply would have a new
    // UUID in this field.
    EXPECT_EQ(copy.gmailMessageId().value_or(""), "17aa");
    EXPECT_EQ(copy.gmailThreadId().value_or(""), "17ab");
    EXPECT_FALSE(copy.draft_gmailMessageId());
    EXPECT_EQ(copy.local_draft(), 1);
    EXPECT_EQ(copy.local_editing_draft(), 1);
    EXPECT_EQ(copy.composerType(), raw_value(composer_type::editor));
    EXPECT_EQ(copy.messageId().messageId().value_or(""), "synced@example.org");
    std::set<std::string> names;
    for (const VLMAttachment& a : copy.attachments()) names.insert(a.name().value_or(""));
    // Opening a draft carries inline and external attachments alike, as a forward does, and again
    // leaves out the two that have no file.
    EXPECT_EQ(names, (std::set<std::string>{"inline.png", "doc.pdf"}));
  });
  // What could not be downloaded is named for the composer to tell.
  EXPECT_EQ(info.missing_attachments, (std::vector<std::string>{"inline-missing.png", "doc-missing.pdf"}));
  // Looked at in a new transaction, once the creating one has ended. A single message is left and
  // copy_id is a local one, so the synced record is gone and the draft does not appear twice.
  stack->perform_sync([&](Transaction& t) {
    EXPECT_EQ(t.count(VLMMessage::request()), 1u);
    EXPECT_TRUE(VLMLocalMessage::cast(t.object(copy_id)));
    EXPECT_EQ(t.count(VLMMessageId::request()), 1u);
  });
}

TEST_F(DraftCreationTest, ReopeningALocalDraftKeepsItsRecord) {
  const ObjectId draft_id = make_draft(1, 1, [](Transaction&, VLMLocalMessage& d) {
    // The body mixes text with a script, so that one reopening shows both what is kept and what is
    // removed.
    d.set_html(std::string("<p>Mine</p><script>x()</script>"));
  });
  VLMComposerInfo info = info_for(composer_type::editor, inbox);
  info.editing_message = message_ref(draft_id);
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage draft = VLMDraftUtility::create_draft(info, *preferences, t);
    // The same id means that a draft which is already local is edited in place. Making a copy here
    // would break whatever else refers to it by id.
    EXPECT_EQ(draft.object_id(), draft_id);
    EXPECT_EQ(draft.composerType(), raw_value(composer_type::editor));
    const std::string html = draft.html().value_or("");
    EXPECT_NE(html.find("Mine"), std::string::npos);
    // The search leaves out the closing bracket, so a script tag with attributes would be caught
    // too.
    EXPECT_EQ(html.find("<script"), std::string::npos);
  });
}

TEST_F(DraftCreationTest, FetchDraftByZguid) {
  const ObjectId draft_id = make_draft();
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessageInfo info;
    // The zguid is a separate identifier stored on the draft, independent of the object id that
    // the result is compared with.
    info.draft_guid = VLMLocalMessage(t.object(draft_id)).zguid();
    EXPECT_EQ(VLMDraftUtility::fetch_draft(info, t).object_id(), draft_id);
    // A newly made UUID belongs to no draft, and the lookup must answer with a null message, not
    // with an error or some other draft.
    info.draft_guid = nova::data::uuid_text(nova::data::new_uuid());
    EXPECT_FALSE(VLMDraftUtility::fetch_draft(info, t));
  });
}

}  // namespace
