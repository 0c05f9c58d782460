#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Data/StoreError.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Model/VLMStoreModel.h"
#include "StoreFixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

using nova::data::FetchRequest;
using nova::data::Key;
using nova::data::ObjectId;
using nova::data::Transaction;

namespace {

std::map<std::string, int> row_counts(const std::filesystem::path& file) {
  std::map<std::string, int> counts;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<std::string> tables;
  sqlite3_stmt* stmt = nullptr;
  // The tables of the entities and the text indexes; an index's own bookkeeping tables (its
  // configuration and segment rows, which an empty index has too) are left out.
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_master AS m WHERE type = 'table' AND name LIKE 'VLM%' AND NOT EXISTS "
                     "(SELECT 1 FROM sqlite_master AS v WHERE v.sql LIKE 'CREATE VIRTUAL TABLE%' "
                     "AND m.name LIKE v.name || '\\_%' ESCAPE '\\')",
                     -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  for (const auto& table : tables) {
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &stmt, nullptr);
    sqlite3_step(stmt);
    counts[table] = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return counts;
}

class GraphTest : public VLMStoreFixture {
 protected:
  // One account with everything an account owns; the addresses are shared with other accounts.
  ObjectId build_account(Transaction& t, const std::string& mail, const std::vector<VLMAddress>& addresses) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(mail);
    account.set_accountType(raw_value(account_type::gmail));
    VLMAlias alias = VLMAlias::create(t);
    alias.set_alias(1);
    alias.set_account(account);
    VLMFolder inbox = VLMFolder::create(t);
    inbox.set_folderType(raw_value(folder_type::inbox));
    inbox.set_account(account);
    VLMFolder all = VLMFolder::create(t);
    all.set_folderType(raw_value(folder_type::all_mail));
    all.set_account(account);
    VLMSignature signature = VLMSignature::create(t);
    signature.set_account(account);
    VLMSignatureAttachment picture = VLMSignatureAttachment::create(t);
    picture.set_signature(signature);
    for (int i = 0; i < 3; ++i) {
      VLMThread thread = VLMThread::create(t);
      thread.set_account(account);
      VLMMessage message = i == 2 ? VLMLocalMessage::create(t) : VLMMessage::create(t);
      message.set_account(account);
      message.set_thread(thread);
      message.set_from(addresses[0]);
      message.add_to_to(addresses[1]);
      message.add_to_folders(inbox);
      message.add_to_folders(all);
      thread.add_to_folders(inbox);
      VLMMessageId id = VLMMessageId::create(t);
      id.set_messageId("<" + std::to_string(i) + "@" + mail + ">");
      id.set_message(message);
      VLMAttachment attachment = VLMAttachment::create(t);
      attachment.set_message(message);
      for (const VLMFolder& f : {inbox, all}) {
        VLMThreadSort row = VLMThreadSort::create(t);
        row.set_folder(f);
        row.set_thread(thread);
        row.set_message(message);
        row.set_inverse_message(message);
      }
      VLMSearchSuggestion suggestion = VLMSearchSuggestion::create(t);
      suggestion.set_message(message);
      VLMAction action = VLMAction::create(t);
      action.set_action_account(account);
      action.add_to_action_threads(thread);
      action.add_to_action_messages(message);
      action.add_to_action_folders_remove(inbox);
      VLMAction sub = VLMAction::create(t);
      sub.set_parent_action(action);
    }
    return account.object_id();
  }

  std::vector<VLMAddress> shared_addresses(Transaction& t) {
    std::vector<VLMAddress> out;
    for (const char* mail : {"ann@example.com", "bob@example.com"}) {
      VLMAddress a = VLMAddress::create(t);
      a.set_mail(mail);
      out.push_back(a);
    }
    return out;
  }
};

TEST_F(GraphTest, AParentsFetchIncludesItsSubEntitiesButNotTheOtherWayRound) {
  stack->perform_sync([&](Transaction& t) {
    VLMMessage::create(t).set_subject("plain");
    VLMLocalMessage::create(t).set_subject("draft");
    VLMTempMessage::create(t).set_subject("imported");
    VLMAttachment::create(t);
    VLMSignatureAttachment::create(t);
  });
  stack->perform_read([&](Transaction& t) {
    auto subjects = [](const auto& messages) {
      std::vector<std::string> out;
      for (const auto& m : messages) out.push_back(m.subject().value_or(""));
      std::sort(out.begin(), out.end());
      return out;
    };
    EXPECT_EQ(subjects(VLMMessage::fetch(t, VLMMessage::request())),
              (std::vector<std::string>{"draft", "imported", "plain"}));
    EXPECT_EQ(subjects(VLMLocalMessage::fetch(t, VLMLocalMessage::request())), (std::vector<std::string>{"draft"}));
    EXPECT_EQ(subjects(VLMMessage::fetch(t, VLMMessage::request().include_subentities(false))),
              (std::vector<std::string>{"plain"}));
    EXPECT_EQ(t.count(VLMAttachment::request()), 2u);
    EXPECT_EQ(t.count(VLMLocalAttachment::request()), 1u);  // the signature picture
    EXPECT_EQ(t.count(VLMTempAttachment::request()), 0u);
    auto all = VLMMessage::fetch(t, VLMMessage::request().where(Key("subject") == "draft"));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(VLMLocalMessage::cast(all[0].object()));
    EXPECT_FALSE(VLMTempMessage::cast(all[0].object()));
  });
}

TEST_F(GraphTest, InversesStayInStepInsideOneTransaction) {
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    VLMThread thread = VLMThread::create(t);
    VLMMessage message = VLMMessage::create(t);
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    message.set_thread(thread);
    thread.add_to_messages(draft);  // a thread's messages hold its local drafts too
    EXPECT_EQ(draft.thread(), thread);
    EXPECT_EQ(thread.messages_count(), 2u);

    VLMFolder folder = VLMFolder::create(t);
    folder.set_account(account);
    EXPECT_EQ(account.folders(), std::vector<VLMFolder>{folder});
    message.add_to_folders(folder);
    EXPECT_EQ(folder.messages(), std::vector<VLMMessage>{message});

    draft.set_replyMessage(message);
    EXPECT_EQ(message.localMessages(), draft);
    draft.set_sender(account);
    EXPECT_EQ(account.localMessages(), std::vector<VLMLocalMessage>{draft});

    VLMAlias alias = VLMAlias::create(t);
    account.add_to_aliases(alias);
    EXPECT_EQ(alias.account(), account);

    VLMThread other = VLMThread::create(t);
    message.set_thread(other);
    EXPECT_EQ(thread.messages(), std::vector<VLMMessage>{draft});
    EXPECT_EQ(other.messages(), std::vector<VLMMessage>{message});
  });
}

TEST_F(GraphTest, AFailingBodyLeavesNothingBehind) {
  try {
    stack->perform_sync([&](Transaction& t) {
      build_account(t, "ann@example.com", shared_addresses(t));
      throw VLMError(data_error::account_mail_already_exist);
    });
    FAIL();
  } catch (const VLMError& e) {
    EXPECT_TRUE(e.is(data_error::account_mail_already_exist));
  }
  for (const auto& [table, n] : row_counts(stack->file())) EXPECT_EQ(n, 0) << table;
}

TEST_F(GraphTest, AFetchSeesTheTransactionsOwnInserts) {
  stack->perform_sync([&](Transaction& t) {
    build_account(t, "ann@example.com", shared_addresses(t));
    VLMFolder inbox = VLMFolder::fetch_one(t, VLMFolder::request().where(Key("folderType") == 1));
    ASSERT_TRUE(inbox);
    auto rows = VLMThreadSort::fetch(t, VLMThreadSort::request()
                                            .where(Key("folder") == inbox && Key("action_removed") == 0 &&
                                                   Key("thread.is_thread_trash") == 0 && Key("message.trash") == 0)
                                            .order_by("date", false));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(t.count(VLMMessage::request().where(Key("account.mail") == "ann@example.com")), 3u);
  });
}

TEST_F(GraphTest, DeletingAnAccountLeavesNoRowThatBelongedToIt) {
  std::vector<std::string> removed_messages;
  stack->add_delete_hook(VLMMessage::entity(), [&](nova::data::Object& o) {
    std::string zguid = VLMMessage(o).zguid();
    o.transaction().after_commit([&removed_messages, zguid] { removed_messages.push_back(zguid); });
  });
  ObjectId ann;
  stack->perform_sync([&](Transaction& t) { build_account(t, "bob@example.com", shared_addresses(t)); });
  const auto before = row_counts(stack->file());
  stack->perform_sync([&](Transaction& t) {
    auto addresses = VLMAddress::fetch(t, VLMAddress::request().order_by("mail"));
    ann = build_account(t, "ann@example.com", addresses);
  });
  EXPECT_NE(row_counts(stack->file()), before);
  stack->perform_sync([&](Transaction& t) { t.delete_object(t.object(ann)); });
  EXPECT_EQ(row_counts(stack->file()), before);
  EXPECT_EQ(removed_messages.size(), 3u);  // messages removed by the cascade, reported after the commit
  stack->perform_read([&](Transaction& t) {
    for (const VLMAddress& a : VLMAddress::fetch(t, VLMAddress::request())) {
      EXPECT_EQ(a.messageFrom_count() + a.messageTo_count(), 3u);  // only Bob's messages are left
    }
  });
}

TEST_F(GraphTest, TextIsStoredAndFoundExactly) {
  const std::vector<std::string> subjects = {"Re: \"quoted\" it's", "100% off", "under_score", "Ünïcödé ✓ 日本",
                                             "'); DELETE FROM VLMMessage; --"};
  stack->perform_sync([&](Transaction& t) {
    for (const auto& s : subjects) VLMMessage::create(t).set_subject(s);
    VLMContact contact = VLMContact::create(t);
    contact.set_fullName("Zoë Ångström");
    contact.set_mail("zoe_100%@example.com");
  });
  stack->perform_read([&](Transaction& t) {
    for (const auto& s : subjects) {
      auto found = VLMMessage::fetch(t, VLMMessage::request().where(Key("subject") == s));
      ASSERT_EQ(found.size(), 1u) << s;
      EXPECT_EQ(found[0].subject(), s);
    }
    EXPECT_EQ(t.count(VLMMessage::request().where(Key("subject").contains("%"))), 1u);
    EXPECT_EQ(t.count(VLMMessage::request().where(Key("subject").contains("_"))), 1u);
    auto suggestions = [&](const std::string& text) {
      return t.count(VLMContact::request().where(Key("mail").contains(text, nova::data::fold_case_diacritics) ||
                                                 Key("fullName").contains(text, nova::data::fold_case_diacritics)));
    };
    EXPECT_EQ(suggestions("zoe angstrom"), 1u);
    EXPECT_EQ(suggestions("ÅNG"), 1u);
    EXPECT_EQ(suggestions("_100%"), 1u);
    EXPECT_EQ(suggestions("x%"), 0u);
  });
}

TEST_F(GraphTest, CredentialsNeverReachTheFileInClear) {
  const std::string access = "ya29.a0AfH6SMBx-access-token-value";
  const std::string refresh = "1//0gRefreshTokenValue-secret";
  const std::string archive = "archived-authorization-with-refresh-token";
  ObjectId id;
  stack->perform_sync([&](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail("ann@example.com");
    account.set_tokenAccess(access);
    account.set_tokenRefresh(refresh);
    account.set_tokenData(nova::data::Bytes(archive.begin(), archive.end()));
    id = account.object_id();
  });
  stack.reset();  // closes the file, folding the log into it
  std::string dump;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const auto path = folder.path() / (std::string("NovaOSX.sqlite") + suffix);
    if (std::filesystem::exists(path)) dump += nova::test::read_file(path);
  }
  EXPECT_NE(dump.find("ann@example.com"), std::string::npos);
  for (const auto& secret : {access, refresh, archive}) EXPECT_EQ(dump.find(secret), std::string::npos) << secret;

  stack = open();
  stack->perform_read([&](Transaction& t) {
    VLMAccount account(t.object(id));
    EXPECT_EQ(account.tokenAccess(), access);
    EXPECT_EQ(account.tokenRefresh(), refresh);
    EXPECT_EQ(account.tokenData(), nova::data::Bytes(archive.begin(), archive.end()));
  });
}

}  // namespace
