#include "Platform/Data/StoreError.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Model/VLMStoreModel.h"
#include "StoreFixture.h"

#include <sqlite3.h>

using namespace std::chrono_literals;
using nova::data::ObjectId;
using nova::data::Transaction;

namespace {

using BaseTest = VLMStoreFixture;

TEST_F(BaseTest, TheModelHasTheTwentyTwoEntities) {
  const char* names[] = {"VLMAccount", "VLMAction", "VLMAddress", "VLMAlias", "VLMApnToken", "VLMAttachment",
                         "VLMBase", "VLMContact", "VLMFolder", "VLMIcon", "VLMLocalAttachment", "VLMLocalMessage",
                         "VLMMessage", "VLMMessageId", "VLMSavedSearch", "VLMSearchSuggestion", "VLMSignature",
                         "VLMSignatureAttachment", "VLMTempAttachment", "VLMTempMessage", "VLMThread", "VLMThreadSort"};
  EXPECT_EQ(vlm_store_model().entities().size(), 22u);
  for (const char* name : names) EXPECT_TRUE(vlm_store_model().entity_named(name)) << name;
  EXPECT_EQ(vlm_store_model().name(), "Nova");
  EXPECT_EQ(VLMSignatureAttachment::entity().parent()->name(), "VLMLocalAttachment");
  EXPECT_TRUE(VLMBase::entity().is_abstract());
}

TEST_F(BaseTest, TheStoreFileRunsInWalMode) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(stack->file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(BaseTest, InsertionGivesEveryEntityAZguidAndItsDates) {
  stack->perform_sync([&](Transaction& t) {
    std::vector<VLMBase> objects = {VLMAccount::create(t), VLMAlias::create(t), VLMThreadSort::create(t),
                                    VLMSignatureAttachment::create(t), VLMContact::create(t), VLMSearchSuggestion::create(t)};
    std::set<std::string> zguids;
    for (const VLMBase& o : objects) {
      EXPECT_EQ(o.zguid().size(), 36u);
      EXPECT_TRUE(zguids.insert(o.zguid()).second);
      EXPECT_EQ(o.createDate(), now());
      EXPECT_EQ(o.updateDate(), now());
    }
    VLMAction action = VLMAction::create(t);
    EXPECT_EQ(action.date(), now());
    EXPECT_EQ(action.createDate(), now());
  });
}

TEST_F(BaseTest, EverySaveThatChangesAnObjectSetsItsUpdateDateUnlessItSetsItItself) {
  const auto created = now();
  ObjectId folder_id, other_id, untouched_id;
  stack->perform_sync([&](Transaction& t) {
    folder_id = VLMFolder::create(t).object_id();
    other_id = VLMFolder::create(t).object_id();
    untouched_id = VLMFolder::create(t).object_id();
  });
  advance(5s);
  const auto caller_value = created + 1h;
  stack->perform_sync([&](Transaction& t) {
    VLMFolder(t.object(folder_id)).set_name("Inbox");
    VLMFolder other(t.object(other_id));
    other.set_name("Label");
    other.set_updateDate(caller_value);
    VLMFolder(t.object(untouched_id)).name();  // read only
  });
  stack->perform_read([&](Transaction& t) {
    VLMFolder folder(t.object(folder_id));
    EXPECT_EQ(folder.updateDate(), created + 5s);
    EXPECT_EQ(folder.createDate(), created);
    EXPECT_EQ(VLMFolder(t.object(other_id)).updateDate(), caller_value);
    EXPECT_EQ(VLMFolder(t.object(untouched_id)).updateDate(), created);
  });
  // A link made from the other side changes the object too.
  advance(5s);
  stack->perform_sync([&](Transaction& t) { VLMMessage::create(t).add_to_folders(VLMFolder(t.object(untouched_id))); });
  stack->perform_read([&](Transaction& t) { EXPECT_EQ(VLMFolder(t.object(untouched_id)).updateDate(), created + 10s); });
}

// A fetch writes pending changes first; the stamp goes out with that write, and neither a later
// value of the caller's nor an undone savepoint leaves the object with a wrong date.
TEST_F(BaseTest, AnObjectWrittenBeforeTheCommitStillGetsTheRightUpdateDate) {
  const auto created = now();
  ObjectId changed_twice, set_later, undone;
  stack->perform_sync([&](Transaction& t) {
    changed_twice = VLMFolder::create(t).object_id();
    set_later = VLMFolder::create(t).object_id();
    undone = VLMFolder::create(t).object_id();
  });
  advance(5s);
  const auto caller_value = created + 1h;
  const auto write_pending = [](Transaction& t) { (void)VLMFolder::fetch(t, VLMFolder::request()); };
  stack->perform_sync([&](Transaction& t) {
    VLMFolder first(t.object(changed_twice));
    first.set_name("Inbox");
    write_pending(t);
    first.set_name("Inbox again");

    VLMFolder second(t.object(set_later));
    second.set_name("Label");
    write_pending(t);
    second.set_updateDate(caller_value);

    const auto failure = t.savepoint([&] {
      VLMFolder(t.object(undone)).set_name("Gone");
      write_pending(t);
      throw std::runtime_error("undo");
    });
    ASSERT_TRUE(failure);
    VLMFolder(t.object(undone)).set_name("Kept");
  });
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(VLMFolder(t.object(changed_twice)).name(), "Inbox again");
    EXPECT_EQ(VLMFolder(t.object(changed_twice)).updateDate(), created + 5s);
    EXPECT_EQ(VLMFolder(t.object(set_later)).updateDate(), caller_value);
    EXPECT_EQ(VLMFolder(t.object(undone)).name(), "Kept");
    EXPECT_EQ(VLMFolder(t.object(undone)).updateDate(), created + 5s);
  });
}

TEST_F(BaseTest, StoredEnumerationsDecodeOnlyTheirOwnRawValues) {
  EXPECT_EQ(from_raw<folder_type>(50), folder_type::all_mail);
  EXPECT_EQ(from_raw<folder_type>(2000), folder_type::generic);
  EXPECT_FALSE(from_raw<folder_type>(9));
  EXPECT_FALSE(from_raw<folder_type>(0));
  EXPECT_EQ(from_raw<account_type>(2), account_type::gmail);
  EXPECT_FALSE(from_raw<account_type>(3));
  EXPECT_EQ(from_raw<vlm_action_run_state>(2), vlm_action_run_state::retryng);
  EXPECT_FALSE(from_raw<calendar_action>(4));
  EXPECT_EQ(from_raw<composer_type>(1), composer_type::new_message);
  EXPECT_FALSE(from_raw<composer_status>(0));
}

TEST_F(BaseTest, TheAbstractBaseHasNoObjectsOfItsOwn) {
  stack->perform_sync([&](Transaction& t) {
    EXPECT_THROW(VLMBase::create(t), nova::data::StoreError);
    EXPECT_THROW(VLMBase::fetch(t, VLMBase::request()), nova::data::StoreError);
  });
}

}  // namespace

#include "Core/Singletons/VLMLogger.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Setup/VLMStoreLogger.h"

namespace {

TEST(VLMStoreLoggerTest, AFatalStoreErrorIsWrittenThroughTheProgramsLoggerAndStopsTheProcess) {
  // A forked child writes into this test's folder, which the parent then reads.
  GTEST_FLAG_SET(death_test_style, "fast");
  nova::test::ScratchFolder logs;
  std::filesystem::create_directories(logs.path() / "Logs");
  VLMStoreLogger logger;
  EXPECT_DEATH(
      {
        nova::UserDefaults defaults(logs.path() / "defaults.ini");
        VLMLogger::shared().setup(VLMEnvironment::prd, &defaults, logs.path() / "Logs");
        logger.fatal_error("disk I/O error", "/src/Platform/Data/Stack.cpp", 7, "commit");
      },
      "");
  std::string written;
  for (const auto& entry : std::filesystem::directory_iterator(logs.path() / "Logs")) {
    written += nova::test::read_file(entry.path());
  }
  EXPECT_NE(written.find("[Store: Fatal Error] Stack.cpp:7 commit"), std::string::npos) << written;
  EXPECT_NE(written.find("disk I/O error"), std::string::npos);
}

}  // namespace
