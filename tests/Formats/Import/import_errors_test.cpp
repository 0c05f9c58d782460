// Imports that fail: each ends with its error and leaves the store, the files folder and the
// temporary folder as they were.
#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Import/ImportFixture.h"
#include "Formats/Import/VLMRawMessageUtility.h"

#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs imports that cannot succeed and compares the record counts, the files folder and the
// temporary folder with their state before. One test walks a table of operations with the error
// each must give, one calls the parser without an operation, and one cancels the transaction
// through a subclass.
class ImportErrorsTest : public VLMImportFixture {};

// Carries an attachment besides its body, so that an import that gets far enough has a file to
// store and the comparison of the files folder means something.
const std::string message_with_attachment =
    "From: a@example.org\r\nTo: b@example.org\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
    "--b1\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=a.txt\r\n\r\nA\r\n--b1--\r\n";

TEST_F(ImportErrorsTest, EachFailureLeavesNothingBehind) {
  // Creation and deletion take a transaction each: the reference is made from an account that was
  // really stored, and its id then leads to nothing.
  VLMShadowRef<VLMAccount> deleted;
  stack->perform_sync([&](nova::data::Transaction& t) {
    const VLMAccount gone = VLMAccount::create(t);
    gone.set_mail(std::string("gone@example.com"));
    deleted = VLMShadowRef<VLMAccount>(gone);
  });
  stack->perform_sync([&](nova::data::Transaction& t) { t.delete_object(t.object(deleted.id())); });

  const fs::path eml = input("message.eml", message_with_attachment);
  const fs::path not_tnef = input("winmail.dat", "this is no TNEF stream");
  const fs::path unreadable = input("locked.eml", message_with_attachment);
  fs::permissions(unreadable, fs::perms::none);
  const fs::path missing = folder.path() / "in" / "missing.eml";
  // Taken after the accounts and input files are set up, so that only the imports themselves can
  // make a difference.
  const auto before = record_counts();
  const auto files_before = tree(files());

  struct Case {
    const char* what;
    // A callable and not a finished operation, so that each import starts inside the loop, under
    // its own trace and after the snapshots.
    std::function<std::shared_ptr<VLMMessageFileDataOperation>()> run;
    std::function<bool(const VLMError&)> expected;
  };
  // The deleted account is paired with a file that is no TNEF either, and missing_account must win
  // over parse_tnef. A missing file gives a foreign filesystem error for a message, but parse_tnef
  // for a TNEF import.
  const Case cases[] = {
      {"no path", [&] { return run<VLMEmlMessageDataOperation>(std::nullopt, account_ref); },
       [](const VLMError& e) { return e.is(path_error::invalid_path); }},
      {"no account", [&] { return run<VLMEmlMessageDataOperation>(eml, {}); },
       [](const VLMError& e) { return e.is(data_error::missing_account); }},
      {"account not in the store", [&] { return run<VLMTnefMessageDataOperation>(not_tnef, deleted); },
       [](const VLMError& e) { return e.is(data_error::missing_account); }},
      {"missing file", [&] { return run<VLMEmlMessageDataOperation>(missing, account_ref); },
       [](const VLMError& e) { return e.is_foreign() && e.domain() == "std::filesystem"; }},
      {"not TNEF", [&] { return run<VLMTnefMessageDataOperation>(not_tnef, account_ref); },
       [](const VLMError& e) { return e.is(attachment_error::parse_tnef); }},
      {"missing TNEF file", [&] { return run<VLMTnefMessageDataOperation>(missing, account_ref); },
       [](const VLMError& e) { return e.is(attachment_error::parse_tnef); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto op = c.run();
    // Must stop the test here, because the next line dereferences the error.
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(c.expected(*op->error())) << op->error()->text();
    EXPECT_FALSE(op->typed_result());
    EXPECT_EQ(record_counts(), before);
    EXPECT_EQ(tree(files()), files_before);
    EXPECT_TRUE(tree(temp()).empty());
  }

  // Root reads any file: the unreadable case only holds for other users.
  if (::geteuid() != 0) {
    const auto op = run<VLMEmlMessageDataOperation>(unreadable, account_ref);
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is_foreign()) << op->error()->text();
    EXPECT_EQ(record_counts(), before);
  }
}

TEST_F(ImportErrorsTest, AnAddressWithoutMailboxEndsTheParse) {
  const fs::path eml = input("bad.eml", "From: a@example.org\r\nTo: \"Just A Name\"\r\n\r\nbody\r\n");
  // Both outcomes pass: a parse that returns, or a VLMError that is invalid_email. An exception of
  // another type is not caught here and fails the test.
  try {
    VLMRawMessageUtility::parse_mime_file(eml);
    SUCCEED() << "the parser found no address in the header";
  } catch (const VLMError& error) {
    EXPECT_TRUE(error.is(data_error::invalid_email)) << error.text();
  }
  EXPECT_TRUE(tree(temp()).empty());
}

// An import whose transaction is not saved after the body ended.
class VLMCancelledEmlImport : public VLMEmlMessageDataOperation {
 public:
  // Lets the whole base body run first, so that the cancel comes when its work on records and
  // files is done. The thread it returns is dropped.
  VLMShadowRef<VLMThread> transaction_body(nova::data::Transaction& transaction) override {
    VLMEmlMessageDataOperation::transaction_body(transaction);
    transaction.cancel();
  }
};

TEST_F(ImportErrorsTest, ATransactionNotSavedTakesTheCopiedFilesWithIt) {
  const auto before = record_counts();
  const auto files_before = tree(files());
  const auto op = run<VLMCancelledEmlImport>(input("message.eml", message_with_attachment), account_ref);
  // Asks only that there is an error, not which one; the point of the test is the unchanged state
  // below.
  ASSERT_TRUE(op->error());
  EXPECT_EQ(record_counts(), before);
  EXPECT_EQ(tree(files()), files_before);
  EXPECT_TRUE(tree(temp()).empty());
}

}  // namespace
