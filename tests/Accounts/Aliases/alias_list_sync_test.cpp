// The store step of the alias refresh on a fixture store: the send-as list arrives as the
// result of the operation before it, as it does after the Gmail call.
#include "Accounts/Aliases/VLMAliasListSyncDataOperation.h"
#include "Accounts/Aliases/VLMGmailSendAs.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Store/StoreFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nova::data::Transaction;

namespace {

const std::string kAlice = "alice@example.org";
const std::string kBob = "bob@example.net";

// Fields left out stay empty optionals, so a test can tell a missing signature or name from an
// empty one.
VLMGmailSendAs entry(std::optional<std::string> mail, std::optional<std::string> signature = std::nullopt,
                     std::optional<std::string> name = std::nullopt) {
  VLMGmailSendAs send_as;
  send_as.sendAsEmail = std::move(mail);
  send_as.signature = std::move(signature);
  send_as.displayName = std::move(name);
  return send_as;
}

VLMGmailSendAsList list_of(std::vector<VLMGmailSendAs> entries) { return VLMGmailSendAsList{std::move(entries)}; }

// Working out the path can itself throw, as it does when the configuration has no file path; that
// counts as no folder, so the rows can still be read in the failure test.
bool has_folder(const VLMSignature& signature) {
  try {
    return fs::is_directory(VLMPathUtility::get_signature_path(signature));
  } catch (const VLMError&) {
    return false;
  }
}

// Gives 0 when no path can be worked out, a value that cannot be mistaken for the expected 0700.
mode_t folder_mode(const VLMSignature& signature) {
  try {
    return nova::test::mode_of(VLMPathUtility::get_signature_path(signature));
  } catch (const VLMError&) {
    return 0;
  }
}

// What the store holds for one account or alias row.
struct Row {
  std::string mail;
  std::optional<std::string> name;
  int alias = 0;
  int state = 0;
  int type = 0;
  std::string owner;  // the owning account's mail, for an alias
  struct Signature {
    int gmail = 0;
    int is_default = 0;
    std::optional<std::string> html;
    // This and the mode are read from the disk while the row is copied; the other values come from
    // the store.
    bool has_folder = false;
    mode_t folder_mode = 0;
  };
  std::vector<Signature> signatures;
};

// Gives each test a store and a file folder of its own. The step finds both through process-wide
// settings, the default stack and the configured file path, so these are redirected before a test
// and put back after it.
class AliasListSyncTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    // The base set-up runs first, since the stack and the temporary folder used below belong to
    // the base fixture.
    VLMStoreFixture::SetUp();
    nova::data::Stack::set_default_stack(stack);
    saved_file_path_ = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = files().string();
  }
  void TearDown() override {
    // Also undoes the test that clears the path, so the next test does not start without one.
    VLMConfig::shared().app_file_path = saved_file_path_;
    nova::data::Stack::set_default_stack(nullptr);
  }

  fs::path files() const { return folder.path() / "Files"; }

  // An enabled Gmail account stored with `mail` as given; its shadow.
  std::shared_ptr<VLMAccountShadow> add_account(const std::string& mail, std::int16_t state = 1) {
    // The mail is set before the account's folder is made, and the shadow is taken last, once the
    // fields it may copy are filled in.
    return stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(mail);
      account.set_accountState(state);
      account.set_accountType(2);
      VLMPathUtility::create_account_path(account);
      return VLMAccountShadow::make(account);
    });
  }

  // The store step after an operation that finished with `previous_result`.
  std::shared_ptr<VLMAliasListSyncDataOperation> sync(std::shared_ptr<VLMAccountShadow> shadow, VLMValue previous_result) {
    auto previous = std::make_shared<VLMBaseOperation>();
    previous->set_execute_block([previous_result](VLMBaseOperation& op) { op.finish(previous_result, std::nullopt); });
    auto step = std::make_shared<VLMAliasListSyncDataOperation>();
    step->account_shadow = std::move(shadow);
    // The chain makes the step wait for the operation before it and read that result. Waiting here
    // lets callers look at the error, the result and the store straight away.
    add_chain(queue_, {previous, step});
    step->wait_until_finished();
    return step;
  }

  // In these tests the result is true when an entry gave a new alias or a Gmail signature, and
  // false when nothing new came or when only empty default signatures were added. A missing result
  // counts as false.
  bool synced(std::shared_ptr<VLMAccountShadow> shadow, const VLMGmailSendAsList& list) {
    auto step = sync(std::move(shadow), list);
    EXPECT_FALSE(step->error()) << step->error()->text();
    return step->typed_result().value_or(false);
  }

  // Every account and alias row, by mail.
  std::map<std::string, Row> rows() {
    // Copies the values into plain structs inside the transaction, so the tests can compare them
    // after it has ended.
    return stack->perform_read([](Transaction& t) {
      std::map<std::string, Row> all;
      for (const VLMAccount& account : VLMAccount::fetch(t, VLMAccount::request())) {
        Row row{account.mail().value_or(""), account.name(), account.alias(), account.accountState(), account.accountType(),
                "", {}};
        // The cast gives null for an ordinary account, and an alias may have lost its owner; in
        // both cases the owner stays empty.
        if (VLMAlias alias = VLMAlias::cast(account.object()); alias && alias.account()) {
          row.owner = alias.account().mail().value_or("");
        }
        for (const VLMSignature& signature : account.signatures()) {
          row.signatures.push_back({signature.signGmail(), signature.signDefault(), signature.signHtml(),
                                    has_folder(signature), folder_mode(signature)});
        }
        // Rows are keyed by mail, so two rows with the same address would fall together into one.
        // The size checks in the tests therefore count distinct addresses.
        all[row.mail] = row;
      }
      return all;
    });
  }

  std::optional<std::string> saved_file_path_;
  nova::OperationQueue queue_{"alias-list-sync-test"};
};

TEST_F(AliasListSyncTest, TheOwnAddressAddsNoAliasAndGetsItsGmailSignatureOnce) {
  auto alice = add_account(kAlice);
  EXPECT_TRUE(synced(alice, list_of({entry(kAlice, "<div>Alice</div>")})));
  // The second run brings another text for the same address. It returns false and the first text
  // stays, so a signature already in the store is not overwritten by the list.
  EXPECT_FALSE(synced(alice, list_of({entry(kAlice, "<div>Changed in Gmail</div>")})));

  const auto all = rows();
  ASSERT_EQ(all.size(), 1u);
  const Row& row = all.at(kAlice);
  ASSERT_EQ(row.signatures.size(), 1u);
  EXPECT_EQ(row.signatures[0].gmail, 1);
  EXPECT_EQ(row.signatures[0].is_default, 1);
  EXPECT_EQ(row.signatures[0].html, "<div>Alice</div>");
  EXPECT_TRUE(row.signatures[0].has_folder);
}

TEST_F(AliasListSyncTest, AnAddressWrittenWithCapitalsAndBlanksBecomesOneTrimmedLowerCasedAlias) {
  auto alice = add_account(kAlice);
  const auto list = list_of({entry(kAlice), entry(" \tAlice.Work@Example.COM \t", "<p>Work</p>", "Alice (Work)")});
  EXPECT_TRUE(synced(alice, list));

  auto all = rows();
  ASSERT_EQ(all.size(), 2u);
  const Row& alias = all.at("alice.work@example.com");
  EXPECT_EQ(alias.alias, 1);
  EXPECT_EQ(alias.owner, kAlice);
  EXPECT_EQ(alias.name, "Alice (Work)");
  // State 1 and type 2 are the values add_account gave the owner; the entry carries neither, so
  // they come from the account.
  EXPECT_EQ(alias.state, 1);
  EXPECT_EQ(alias.type, 2);
  ASSERT_EQ(alias.signatures.size(), 1u);
  EXPECT_EQ(alias.signatures[0].gmail, 1);
  EXPECT_EQ(alias.signatures[0].html, "<p>Work</p>");
  // The alias has a folder of its own named after its zguid, and the text file in it says "alias:"
  // where an account's says "account:".
  const std::string zguid = stack->perform_read([](Transaction& t) {
    return VLMAlias::fetch(t, VLMAlias::request()).front().zguid();
  });
  EXPECT_EQ(nova::test::read_file(files() / zguid / "aainfo.txt"), "alias: alice.work@example.com");

  // Found again: nothing is added, and the alias takes its owner's current state, keeping its
  // name and signatures.
  stack->perform_sync([&](Transaction& t) { alice->account.in(t).set_accountState(0); });
  // The entry now differs in name and signature, and the owner's state has gone from 1 to 0. Only
  // the state may reach the alias, and the result is false because that update adds nothing.
  EXPECT_FALSE(synced(alice, list_of({entry(kAlice), entry("alice.work@example.com", "<p>New</p>", "Renamed")})));
  all = rows();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.at("alice.work@example.com").state, 0);
  EXPECT_EQ(all.at("alice.work@example.com").name, "Alice (Work)");
  EXPECT_EQ(all.at("alice.work@example.com").signatures.size(), 1u);
}

TEST_F(AliasListSyncTest, AnotherAccountsAddressAddsNoAliasAndGivesThatAccountTheSignatureWhenItHasNone) {
  auto alice = add_account(kAlice);
  add_account(kBob);
  // True although no alias is made: the address belongs to another account in the store, and that
  // account receives the signature. The second run finds one there and changes nothing.
  EXPECT_TRUE(synced(alice, list_of({entry(kBob, "<i>as Bob</i>")})));
  EXPECT_FALSE(synced(alice, list_of({entry(kBob, "<i>again</i>")})));

  const auto all = rows();
  ASSERT_EQ(all.size(), 2u);
  ASSERT_EQ(all.at(kBob).signatures.size(), 1u);
  EXPECT_EQ(all.at(kBob).signatures[0].gmail, 1);
  EXPECT_EQ(all.at(kBob).signatures[0].html, "<i>as Bob</i>");
  // Alice herself was not in the list: she gets the empty default signature.
  ASSERT_EQ(all.at(kAlice).signatures.size(), 1u);
  EXPECT_EQ(all.at(kAlice).signatures[0].gmail, 0);
}

TEST_F(AliasListSyncTest, EntriesWithoutSignatureOrAddressAndAnAccountStoredInCapitals) {
  // The account's own address as stored (with capitals) is not made an alias of itself.
  auto alice = add_account("Alice@Example.org");
  const auto list = list_of({entry("Alice@Example.org"), entry(std::nullopt, "<b>nobody</b>"), entry(" \t "),
                             entry("plain@example.org")});
  EXPECT_TRUE(synced(alice, list));

  const auto all = rows();
  ASSERT_EQ(all.size(), 2u);
  const Row& alias = all.at("plain@example.org");
  EXPECT_EQ(alias.name, std::nullopt);
  ASSERT_EQ(alias.signatures.size(), 1u);
  // An entry without a signature still gives a signature row marked as Gmail's, with empty text,
  // unlike the default signature of an address missing from the list, which has the flag 0.
  EXPECT_EQ(alias.signatures[0].gmail, 1);
  EXPECT_EQ(alias.signatures[0].html, "");
}

TEST_F(AliasListSyncTest, AfterTheRefreshEveryRowOfTheAccountHasASignature) {
  // With this umask a folder made with the usual 0777 would end up as 0755, so the 0700 expected
  // below cannot be a side effect of the umask.
  nova::test::ScopedUmask umask(0022);  // signature folders are owner-only whatever the umask
  auto alice = add_account(kAlice);
  // An alias from an earlier run that lost its signatures, and another account's row.
  stack->perform_sync([&](Transaction& t) {
    // Built directly in the store without a signature or a folder, so whatever it has afterwards
    // comes from the refresh.
    VLMAlias alias = VLMAlias::create(t);
    alias.set_alias(1);
    alias.set_mail(std::string("old@example.org"));
    alias.set_account(alice->account.in(t));
  });
  add_account(kBob);

  // Anything but a send-as list counts as an empty list.
  for (VLMValue previous : {VLMValue(), VLMValue(std::string("{\"sendAs\": []}")), VLMValue(list_of({}))}) {
    // The three passes share one store. The first adds the missing default signatures, and the
    // later ones have to leave them alone, which the count of exactly one per row checks below.
    // The result is false even for the first pass.
    auto step = sync(alice, previous);
    ASSERT_FALSE(step->error()) << step->error()->text();
    EXPECT_EQ(step->typed_result(), false);
  }

  const auto all = rows();
  for (const std::string& mail : {kAlice, std::string("old@example.org")}) {
    ASSERT_EQ(all.at(mail).signatures.size(), 1u) << mail;
    const Row::Signature& signature = all.at(mail).signatures[0];
    EXPECT_EQ(signature.gmail, 0) << mail;
    EXPECT_EQ(signature.is_default, 1) << mail;
    EXPECT_TRUE(signature.has_folder) << mail;
    EXPECT_EQ(signature.folder_mode, 0700u) << mail;
  }
  // The other account also lacks a signature, but the refresh was run for Alice, so its row stays
  // as it was.
  EXPECT_TRUE(all.at(kBob).signatures.empty());
}

TEST_F(AliasListSyncTest, FolderFailuresAreLoggedAndTheEntrySkipped) {
  // Added while the file path is still set, because making the account's folder needs it.
  auto alice = add_account(kAlice);
  nova::test::LogCapture log;
  VLMConfig::shared().app_file_path.reset();  // no folder can be worked out

  // The step ends without an error even though no folder could be made: such failures go to the
  // log, and the result is false because neither entry was completed.
  EXPECT_FALSE(synced(alice, list_of({entry(kAlice, "<b>A</b>"), entry("new@example.org", "<b>N</b>", "New")})));

  const std::string text = log.text();
  // Two messages are expected: one from handling the entries and one from the later pass that adds
  // missing signatures.
  EXPECT_NE(text.find("VLMAliasListSyncDataOperation " + VLMError(path_error::invalid_file_path).text()), std::string::npos)
      << text;
  EXPECT_NE(text.find("VLMAliasListSyncDataOperation create missing signature "), std::string::npos) << text;

  const auto all = rows();
  // The account's Gmail signature row stays, without its flags.
  ASSERT_EQ(all.at(kAlice).signatures.size(), 1u);
  // The signature row is made before its folder is worked out, so it outlives the failure, but
  // both flags are still 0 because they are set after the folder.
  EXPECT_EQ(all.at(kAlice).signatures[0].gmail, 0);
  EXPECT_EQ(all.at(kAlice).signatures[0].is_default, 0);
  // The alias row stays without its folder, name or Gmail signature; its missing signature
  // could not be given the default flag.
  ASSERT_EQ(all.count("new@example.org"), 1u);
  EXPECT_EQ(all.at("new@example.org").name, std::nullopt);
  // The single signature here comes from the later pass, not from the entry, whose handling
  // stopped at the alias's own folder.
  ASSERT_EQ(all.at("new@example.org").signatures.size(), 1u);
  EXPECT_EQ(all.at("new@example.org").signatures[0].gmail, 0);
  EXPECT_EQ(all.at("new@example.org").signatures[0].is_default, 0);
}

TEST_F(AliasListSyncTest, WithoutItsAccountTheStepFailsAndStoresNothing) {
  auto alice = add_account(kAlice);
  // A step without a shadow has no account to work for and must end with an error instead of using
  // the null pointer.
  EXPECT_TRUE(sync(nullptr, list_of({entry("x@example.org")}))->error()->is(data_error::missing_account));

  // Here the shadow is still there, but the account it refers to has been deleted, and the error
  // has to be the same.
  stack->perform_sync([&](Transaction& t) { t.delete_object(alice->account.in(t).object()); });
  EXPECT_TRUE(sync(alice, list_of({entry("x@example.org")}))->error()->is(data_error::missing_account));
  EXPECT_TRUE(rows().empty());
}

}  // namespace
