/*
 * Checks that encrypted attributes are readable through the store with the right key and
 * unreadable in the file, under another key or in another row. Each test writes a vault through a
 * stack, then looks at it again through a read transaction, a reopened stack or the raw bytes on
 * disk. Plain attributes of the same row serve as the control.
 */
#include "Platform/Data/StoreError.h"
#include "TestModel.h"

#include <sqlite3.h>

#include <stdexcept>

namespace nova::data::test {
namespace {

class CryptoTest : public StoreFixture {
 protected:
  const std::string token = "ya29.secret-access-token-VALUE";
  const Bytes blob = Bytes{'r', 'e', 'f', 'r', 'e', 's', 'h', '-', 's', 'e', 'c', 'r', 'e', 't'};

  ObjectId store_vault(Stack& s) {
    return s.perform_sync([&](Transaction& t) {
      Object v = t.create(entity("Vault"));
      v.set_string(attr("Vault", "owner"), "ann@example.com");
      v.set_string(attr("Vault", "token"), token);
      v.set_data(attr("Vault", "blob"), blob);
      return v.id();
    });
  }

  // Committed pages can stay in SQLite's write-ahead log before they reach the main file, so both
  // are searched. A log that does not exist is skipped.
  std::string file_bytes() {
    std::string all;
    for (const char* suffix : {"", "-wal"}) {
      auto path = stack->file().string() + suffix;
      if (std::filesystem::exists(path)) all += nova::test::read_file(path);
    }
    return all;
  }
};

TEST_F(CryptoTest, EncryptedValuesReadBackButNeverReachTheFileInClear) {
  ObjectId id = store_vault(*stack);
  stack->perform_read([&](Transaction& t) {
    Object v = t.object(id);
    EXPECT_EQ(v.get_string(attr("Vault", "token")), token);
    EXPECT_EQ(v.get_data(attr("Vault", "blob")), blob);
  });
  // Finding the plain owner proves that the row is in these bytes, which gives the two failed
  // searches their meaning.
  const std::string bytes = file_bytes();
  EXPECT_NE(bytes.find("ann@example.com"), std::string::npos);  // plain attributes are plain
  EXPECT_EQ(bytes.find("secret-access-token"), std::string::npos);
  EXPECT_EQ(bytes.find("refresh-secret"), std::string::npos);
}

TEST_F(CryptoTest, AnotherKeyCannotOpenTheValues) {
  ObjectId id = store_vault(*stack);
  // The first stack is dropped before the file is opened with a different key. Opening succeeds
  // and the owner still reads; the mismatch shows only when the token is read.
  stack.reset();
  stack = open_stack(std::make_shared<FixedKeyProvider>(test_key(9)));
  stack->perform_read([&](Transaction& t) {
    Object v = t.object(id);
    EXPECT_EQ(v.get_string(attr("Vault", "owner")), "ann@example.com");
    try {
      v.get_string(attr("Vault", "token"));
      FAIL();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.code(), StoreErrorCode::decryption_failed);
    }
  });
}

TEST_F(CryptoTest, AValueCopiedToAnotherRowDoesNotOpen) {
  ObjectId first = store_vault(*stack);
  ObjectId second = store_vault(*stack);
  {
    // A separate connection copies the stored token as it is. Both rows hold the same plain text
    // under the same key, so only the row differs, and that alone must make the copy unreadable.
    sqlite3* db = nullptr;
    sqlite3_open(stack->file().c_str(), &db);
    const std::string sql = "UPDATE Vault SET token = (SELECT token FROM Vault WHERE id = " +
                            std::to_string(first.row) + ") WHERE id = " + std::to_string(second.row);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(t.object(first).get_string(attr("Vault", "token")), token);
    EXPECT_THROW(t.object(second).get_string(attr("Vault", "token")), StoreError);
  });
}

struct FailingProvider : KeyProvider {
  StoreKey store_key() override { throw std::runtime_error("no secret service"); }
};

TEST_F(CryptoTest, WithoutAKeyNothingIsStoredAndTheErrorSaysWhy) {
  // The first round has no provider at all, the second one that throws; both must end in the same
  // code.
  for (std::shared_ptr<KeyProvider> provider : {std::shared_ptr<KeyProvider>(), std::shared_ptr<KeyProvider>(std::make_shared<FailingProvider>())}) {
    stack.reset();
    stack = open_stack(provider);
    try {
      store_vault(*stack);
      FAIL();
    } catch (const StoreError& e) {
      EXPECT_EQ(e.code(), StoreErrorCode::key_unavailable);
    }
    // The owner was set before the token failed, but the exception rolled back the whole row.
    EXPECT_EQ(stack->perform_read([&](Transaction& t) { return t.count(FetchRequest(entity("Vault"))); }), 0u);
    // Objects without encrypted values are unaffected.
    stack->perform_sync([&](Transaction& t) { t.create(entity("Vault")).set_string(attr("Vault", "owner"), "x"); });
    // Removes the row so that the next round's count starts from 0 again.
    stack->perform_sync([&](Transaction& t) { t.delete_object(t.fetch_one(FetchRequest(entity("Vault")))); });
  }
  EXPECT_EQ(file_bytes().find("secret-access-token"), std::string::npos);
}

}  // namespace
}  // namespace nova::data::test
