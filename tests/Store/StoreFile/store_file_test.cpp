/*
 * Exercises opening, upgrading, erasing and deleting the store on real SQLite files inside a
 * scratch folder. The upgrade tests first write a file through Stack::open, with a hand-built
 * model or the current one, close it, and then open it through vlm_add_store or
 * vlm_open_store_stack and read the rows back by a value that survives closing. The file path
 * comes from the shared VLMConfig, which the fixture points at the scratch folder. Wherever a file
 * is opened again, the earlier stack has been released first.
 */
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Data/Stack.h"
#include "Platform/Data/StoreError.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Model/VLMStoreModel.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Store/Setup/VLMStoreFile.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/LogCapture.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using nova::data::AttributeType;
using nova::data::Model;
using nova::data::Stack;
using nova::data::Transaction;

namespace {

// Stack options for a file and a model, the rest left at their defaults.
nova::data::StackOptions options(const std::filesystem::path& file, const nova::data::Model* model) {
  // The options carry the model as a bare pointer, so a caller that builds its own model has to
  // keep it alive for as long as the stack needs it.
  nova::data::StackOptions options;
  options.file = file;
  options.model = model;
  return options;
}

// VLMConfig::shared() is shared by the whole process, so SetUp saves the two fields it changes and
// TearDown puts them back; otherwise later tests would resolve their paths inside this test's
// scratch folder.
class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the variable is set and the cache folder is not created, which lets a test put a plain
    // file in its place. trash() builds its expected path from this value and the app_id set
    // below.
    env.set("XDG_CACHE_HOME", (scratch.path() / "cache").string());
    saved_data_path = VLMConfig::shared().app_data_path;
    saved_app_id = VLMConfig::shared().app_id;
    VLMConfig::shared().app_data_path = database().string();
    VLMConfig::shared().app_id = "org.example.nova-test";
    fs::create_directories(database());
    // The key bytes are fixed, and keys() wraps the same bytes in a new provider at each call, so
    // a file opened a second time meets the same key.
    key.fill(0x21);
  }
  void TearDown() override {
    VLMConfig::shared().app_data_path = saved_data_path;
    VLMConfig::shared().app_id = saved_app_id;
  }

  fs::path database() const { return scratch.path() / "Database"; }
  std::shared_ptr<nova::data::KeyProvider> keys() const { return std::make_shared<nova::data::FixedKeyProvider>(key); }
  fs::path trash() const { return scratch.path() / "cache" / "org.example.nova-test" / "trash"; }

  nova::test::ScratchFolder scratch;
  nova::test::ScopedEnvironment env;
  // Kept as optionals so that a field that was unset before the test becomes unset again, not an
  // empty string.
  std::optional<std::string> saved_data_path, saved_app_id;
  nova::data::StoreKey key;
};

// What the first version of the model looked like: accounts without most of their attributes,
// and no folders at all.
std::unique_ptr<Model> older_model() {
  // Built on the heap and returned by owner, because the stack options refer to the model by
  // address.
  auto holder = std::make_unique<Model>("Nova");
  Model& model = *holder;
  model.entity("VLMBase")
      .abstract()
      .attribute("zguid", AttributeType::uuid, nova::data::attribute_unique)
      .attribute("createDate", AttributeType::date)
      .attribute("updateDate", AttributeType::date);
  // The account inherits the three base attributes and adds just the mail, so pushState and
  // useSignature have no column in a file of this model.
  model.entity("VLMAccount", "VLMBase").attribute("mail", AttributeType::string);
  model.finalize();
  return holder;
}

TEST_F(StoreFileTest, TheStoreFileIsNamedAfterTheBootName) {
  EXPECT_EQ(vlm_store_file_path(), database() / "NovaOSX.sqlite");
  // With no data path there is no fallback location: the call throws instead of returning a
  // relative path.
  VLMConfig::shared().app_data_path.reset();
  EXPECT_THROW(vlm_store_file_path(), VLMError);
}

TEST_F(StoreFileTest, AFileOfAnOlderModelOpensWithTheNewerOneAndKeepsItsRows) {
  const fs::path file = vlm_store_file_path();
  {
    // Declared before the stack, so it is destroyed after it; both go at the end of the block,
    // which closes the file before the upgrade.
    auto old = older_model();
    auto stack = Stack::open(options(file, old.get()));
    stack->perform_sync([](Transaction& t) {
      auto account = t.create("VLMAccount");
      account.set_value("mail", std::string("user@example.com"));
    });
  }
  nova::test::LogCapture capture;
  std::optional<bool> outcome;
  // The callback has run by the time vlm_add_store returns, since outcome is compared right
  // afterwards without waiting.
  auto stack = vlm_add_store(file, keys(), [&](bool ok) { outcome = ok; });
  ASSERT_TRUE(stack);
  EXPECT_EQ(outcome, true);
  const std::string log = capture.text();
  EXPECT_NE(log.find("Successfully added sqlite store"), std::string::npos);
  // The first and the last occurrence are at the same position only if the message was logged
  // exactly once.
  EXPECT_EQ(log.find("Successfully added sqlite store"), log.rfind("Successfully added sqlite store"));

  stack->perform_sync([](Transaction& t) {
    auto accounts = VLMAccount::fetch(t, VLMAccount::request());
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].mail(), "user@example.com");
    // The older file had no such column, so the kept row reads 0 here. Writing 2 below and reading
    // it after another opening shows that the added column really stores values.
    EXPECT_EQ(accounts[0].pushState(), 0);
    accounts[0].set_pushState(2);
    // The older model had no folders, so this create works only if the upgrade also added the
    // table.
    VLMFolder folder = VLMFolder::create(t);
    folder.set_account(accounts[0]);
  });
  // Releases the only owner, so the next call opens the file afresh instead of sharing it with a
  // live stack.
  stack.reset();
  // Opened again, the file is of the current version already.
  auto again = vlm_add_store(file, keys(), {});
  ASSERT_TRUE(again);
  again->perform_read([](Transaction& t) {
    EXPECT_EQ(VLMAccount::fetch(t, VLMAccount::request()).at(0).pushState(), 2);
    EXPECT_EQ(VLMFolder::fetch(t, VLMFolder::request()).size(), 1u);
  });
}

TEST_F(StoreFileTest, AccountMailsAnOlderVersionLowerCasedByteByByteGetTheirKeysOnceAndCollisionsKeepBoth) {
  const fs::path file = vlm_store_file_path();
  // Looks the account up by zguid, because the mail is the very value the opening may rewrite.
  const auto mail_of = [](Transaction& t, const std::string& zguid) {
    return VLMAccount::fetch_one(t, VLMAccount::request().where(nova::data::Key("zguid") == zguid)).mail();
  };
  std::string alice, bob, olaf_upper, olaf_lower, adam;
  {
    // The store as an older Nova wrote it: "\u00C4LICE@EXAMPLE.ORG" kept its capital \u00C4.
    auto old = Stack::open(options(file, &vlm_store_model()));
    // This uses the current model but goes through Stack::open, so the mails are stored exactly as
    // given and the conversion is left for vlm_open_store_stack below.
    old->perform_sync([&](Transaction& t) {
      const auto add = [&](const std::string& mail, int alias) {
        VLMAccount account = alias ? VLMAlias::create(t) : VLMAccount::create(t);
        account.set_mail(mail);
        account.set_alias(alias);
        // The zguid is a plain string and stays usable after this transaction and stack are gone.
        return account.zguid();
      };
      alice = add("\u00C4lice@example.org", 0);
      bob = add("bob@example.org", 0);
      olaf_upper = add("\u00D6laf@example.org", 0);  // two accounts of one key
      olaf_lower = add("\u00F6laf@example.org", 0);
      adam = add("\u00C4dam@Example.org", 1);  // an alias keeps Gmail's spelling
    });
  }
  nova::test::LogCapture capture;
  auto stack = vlm_open_store_stack(file, keys());
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(mail_of(t, alice), "\u00E4lice@example.org");
    EXPECT_EQ(VLMAccountQueryUtility::fetch_account_by_mail("\u00C4LICE@EXAMPLE.ORG", t).zguid(), alice);
    EXPECT_EQ(mail_of(t, bob), "bob@example.org");
    EXPECT_EQ(mail_of(t, olaf_upper), "\u00D6laf@example.org");
    EXPECT_EQ(mail_of(t, olaf_lower), "\u00F6laf@example.org");
    EXPECT_EQ(mail_of(t, adam), "\u00C4dam@Example.org");
  });
  EXPECT_NE(capture.text().find("2 accounts share the mail key \u00F6laf@example.org"), std::string::npos);

  // Once per file: a mail written in the old form afterwards stays at the next opening.
  stack->perform_sync([&](Transaction& t) {
    VLMAccount::fetch_one(t, VLMAccount::request().where(nova::data::Key("zguid") == alice))
        .set_mail(std::string("\u00C4lice@example.org"));
  });
  stack.reset();
  auto again = vlm_open_store_stack(file, keys());
  again->perform_read([&](Transaction& t) { EXPECT_EQ(mail_of(t, alice), "\u00C4lice@example.org"); });
}

// Older versions stored accounts and aliases with useSignature unset: a file of the first model
// (no such column) or of a later one (0) has them all signing once it is opened; an account
// switched off afterwards stays off at the next opening.
TEST_F(StoreFileTest, AccountsAndAliasesOfAnOlderFileSignTheirMessagesOnce) {
  const fs::path file = vlm_store_file_path();
  {
    auto first = older_model();
    // The stack is a temporary, so it closes at the end of the statement and the next one can open
    // the same file with the current model.
    Stack::open(options(file, first.get()))->perform_sync([](Transaction& t) {
      t.create("VLMAccount").set_value("mail", std::string("first@example.org"));
    });
  }
  Stack::open(options(file, &vlm_store_model()))->perform_sync([](Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_mail(std::string("later@example.org"));
    // Stores an explicit 0 in a file that already has the column, the second of the two starting
    // points; the alias below gets the same.
    account.set_useSignature(0);
    VLMAlias alias = VLMAlias::create(t);
    alias.set_mail(std::string("alias@example.org"));
    alias.set_alias(1);
    alias.set_account(account);
    alias.set_useSignature(0);
  });
  // Collects useSignature by mail, so the result does not depend on the fetch order. The request
  // on VLMAccount returns aliases too, which is why the alias appears in the expected maps.
  const auto flags = [](Transaction& t) {
    std::map<std::string, int> by_mail;
    for (const VLMAccount& account : VLMAccount::fetch(t, VLMAccount::request()))
      by_mail[account.mail().value_or("")] = account.useSignature();
    return by_mail;
  };
  const std::map<std::string, int> all_on{{"first@example.org", 1}, {"later@example.org", 1}, {"alias@example.org", 1}};

  auto stack = vlm_open_store_stack(file, keys());
  EXPECT_EQ(stack->perform_read(flags), all_on);
  stack->perform_sync([](Transaction& t) {
    // Only one of the three is switched off, so the last check tells a repeated conversion (all 1)
    // from a file left alone (a single 0).
    VLMAccount::fetch_one(t, VLMAccount::request().where(nova::data::Key("mail") == "later@example.org"))
        .set_useSignature(0);
  });
  stack.reset();
  auto again = vlm_open_store_stack(file, keys());
  EXPECT_EQ(again->perform_read(flags),
            (std::map<std::string, int>{{"first@example.org", 1}, {"later@example.org", 0}, {"alias@example.org", 1}}));
}

// A file of the version before the lookup indexes (the sync's, the local drafts') gets them when
// it is opened, and the lookups use them.
TEST_F(StoreFileTest, TheLookupIndexesAreAddedToAnOlderFile) {
  const fs::path file = vlm_store_file_path();
  // Creates a file with the current schema and closes it at once, so that the plain SQLite
  // connections below work on a file no stack holds open.
  vlm_open_store_stack(file, keys()).reset();
  // Runs one statement on its own connection and returns the last column of each row, with a
  // newline after each value. For EXPLAIN QUERY PLAN that column is the text naming the index;
  // DROP and UPDATE yield no rows and so an empty string.
  auto sql = [&](const std::string& text) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    EXPECT_EQ(sqlite3_prepare_v2(db, text.c_str(), -1, &stmt, nullptr), SQLITE_OK) << text;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const int columns = sqlite3_column_count(stmt);
      // A NULL value is skipped, as building a std::string from a null pointer is undefined.
      if (auto* value = sqlite3_column_text(stmt, columns - 1)) out += std::string(reinterpret_cast<const char*>(value)) + "\n";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
  };
  const char* indexes[] = {"VLMMessage_account_gmailMessageId", "VLMMessage_account_gmailId",
                           "VLMThread_account_gmailThreadId", "VLMMessage_local_draft"};
  for (const char* index : indexes) {
    sql(std::string("DROP INDEX \"") + index + "\"");
  }
  // Dropping the indexes alone leaves the file claiming the current version; a different
  // model_version is what marks it as one to bring up to date.
  sql("UPDATE nova_metadata SET value = 'older' WHERE key = 'model_version'");
  vlm_open_store_stack(file, keys()).reset();
  for (const char* index : indexes) {
    // An index that exists gives its name and a newline, a missing one an empty string, so the
    // comparison names the index that was not rebuilt.
    EXPECT_EQ(sql(std::string("SELECT name FROM sqlite_master WHERE type = 'index' AND name = '") + index + "'"),
              std::string(index) + "\n");
  }
  EXPECT_NE(sql("EXPLAIN QUERY PLAN SELECT id FROM VLMMessage WHERE account = 1 AND gmailMessageId = 'x'")
                .find("VLMMessage_account_gmailMessageId"),
            std::string::npos);
  // The start-up's search for drafts left in editing does not read every message.
  EXPECT_NE(sql("EXPLAIN QUERY PLAN SELECT id FROM VLMMessage WHERE kind IN (1, 2) AND local_draft = 1 AND "
                "local_editing_draft = 1")
                .find("VLMMessage_local_draft"),
            std::string::npos);
  // Any index will do here, so just the word INDEX is looked for; a full table scan would not
  // contain it.
  EXPECT_NE(sql("EXPLAIN QUERY PLAN SELECT id FROM VLMMessageId WHERE messageId = 'x'").find("INDEX"), std::string::npos);
}

TEST_F(StoreFileTest, AFileWithWhatTheModelLacksIsNotMigrated) {
  // One way in which a file can hold something the current model has no place for; what is the
  // text printed when that case fails.
  struct Case {
    const char* what;
    const char* entity;
    const char* attribute;
    AttributeType type;
  };
  const Case cases[] = {
      {"a column the model lacks", "VLMAccount", "legacy", AttributeType::string},
      {"a column of another type", "VLMAccount", "mail", AttributeType::int64},
      {"a table the model lacks", "VLMLegacy", "name", AttributeType::string},
  };
  for (const Case& c : cases) {
    // Each case gets its own file, such as VLMAccountlegacy.sqlite, so one case's schema cannot
    // affect the next.
    const fs::path file = database() / (std::string(c.entity) + c.attribute + ".sqlite");
    Model later("Nova");
    later.entity("VLMBase").abstract().attribute("zguid", AttributeType::uuid, nova::data::attribute_unique);
    later.entity(c.entity, "VLMBase").attribute(c.attribute, c.type);
    later.finalize();
    // Opening is enough to create the file with the later model's tables; the temporary stack is
    // released at the semicolon.
    Stack::open(options(file, &later));
    try {
      vlm_open_store_stack(file, keys());
      // Reached only when no exception was thrown, that is, when the file was accepted.
      ADD_FAILURE() << c.what << " was opened";
    } catch (const nova::data::StoreError& e) {
      EXPECT_EQ(e.code(), nova::data::StoreErrorCode::model_mismatch) << c.what;
    }
    // Still the later model's file, unchanged.
    EXPECT_NO_THROW(Stack::open(options(file, &later))) << c.what;
  }
}

TEST_F(StoreFileTest, AFileOfAnotherModelFailsToAddAndLogsOnce) {
  const fs::path file = vlm_store_file_path();
  {
    // Neither the model's name nor its only entity matches the current model, so there is nothing
    // to upgrade from.
    Model other("Other");
    other.entity("Thing").attribute("name", AttributeType::string);
    other.finalize();
    Stack::open(options(file, &other));
  }
  nova::test::LogCapture capture;
  std::optional<bool> outcome;
  // vlm_add_store reports the failure as a null stack and a false callback, not as an exception,
  // unlike vlm_open_store_stack in the test above.
  EXPECT_FALSE(vlm_add_store(file, keys(), [&](bool ok) { outcome = ok; }));
  EXPECT_EQ(outcome, false);
  const std::string log = capture.text();
  const auto at = log.find("Failed adding sqlite store with error: ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(at, log.rfind("Failed adding sqlite store with error: "));
}

TEST_F(StoreFileTest, EraseLeavesNoStoreFileOrCompanion) {
  nova::test::ScopedUmask umask(0022);  // the trash holds old store files: owner-only whatever the umask
  const fs::path file = vlm_store_file_path();
  auto stack = vlm_add_store(file, keys(), {});
  ASSERT_TRUE(stack);
  // Writes a row, so that the empty fetch from the new store at the end proves that the old data
  // did not come back.
  stack->perform_sync([](Transaction& t) { VLMAccount::create(t).set_mail(std::string("user@example.com")); });
  ASSERT_TRUE(fs::exists(file));
  // The stack is moved in, which leaves the erase as the only owner; a second owner would make it
  // throw.
  vlm_erase_store(std::move(stack));
  // SQLite keeps the write-ahead log and its shared memory index next to the main file under these
  // suffixes; the empty suffix is the main file itself.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path path = file;
    path += suffix;
    EXPECT_FALSE(fs::exists(path)) << path;
  }
  EXPECT_TRUE(fs::is_directory(trash()));
  // A folder created with the usual 0777 would come out as 0755 under this umask, so 0700 shows
  // that the mode is set on purpose, for the parent folder as well.
  EXPECT_EQ(nova::test::mode_of(trash()), 0700u);
  EXPECT_EQ(nova::test::mode_of(trash().parent_path()), 0700u);

  // A new store opens empty at the same place.
  auto fresh = vlm_add_store(file, keys(), {});
  ASSERT_TRUE(fresh);
  fresh->perform_read([](Transaction& t) { EXPECT_EQ(VLMAccount::fetch(t, VLMAccount::request()).size(), 0u); });
}

TEST_F(StoreFileTest, EraseRefusesAStoreStillInUse) {
  const fs::path file = vlm_store_file_path();
  auto stack = vlm_add_store(file, keys(), {});
  ASSERT_TRUE(stack);
  // A second shared_ptr to the same stack: after the move below it still holds the store, so the
  // erase must throw and leave the file where it is.
  auto other_holder = stack;
  EXPECT_THROW(vlm_erase_store(std::move(stack)), nova::data::StoreError);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(StoreFileTest, DeletingWithoutCompanionsAndTwiceInARowSucceeds) {
  const fs::path file = vlm_store_file_path();
  // Only the main file is written, so absent companions must not count as errors. The second round
  // deletes the same file name after the first has already used the trash.
  for (int round = 0; round < 2; ++round) {
    nova::test::write_file(file, "main");
    EXPECT_NO_THROW(vlm_delete_store_files(file));
    EXPECT_FALSE(fs::exists(file));
  }
}

TEST_F(StoreFileTest, WhenTheTrashCannotBeMadeTheFilesAreDeletedInPlace) {
  // A plain file stands where the cache folder should be, so no folder can be created below it and
  // the trash path is impossible.
  nova::test::write_file(scratch.path() / "cache", "a file where the Caches folder should be");
  const fs::path file = vlm_store_file_path();
  nova::test::write_file(file, "main");
  nova::test::write_file(fs::path(file.string() + "-wal"), "wal");
  nova::test::write_file(fs::path(file.string() + "-shm"), "shm");
  EXPECT_NO_THROW(vlm_delete_store_files(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file.string() + "-wal"));
  EXPECT_FALSE(fs::exists(file.string() + "-shm"));
}

}  // namespace
