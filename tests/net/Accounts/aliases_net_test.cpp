// The alias refresh against google-fake: the start-up refresh of every enabled account stores
// the send-as addresses as aliases with their Gmail signatures, a failing account does not stop
// the next one, and a send-as resource read from Gmail can be written back.
#include "Accounts/Aliases/VLMAliasGetGmailOperation.h"
#include "Accounts/Aliases/VLMAliasPatchGmailOperation.h"
#include "Accounts/Aliases/VLMAllAliasesListOperation.h"
#include "Core/Operations/VLMOperationChain.h"
#include "StoredAccountNetTest.h"

#include <gtest/gtest.h>

#include <map>

using namespace nova::test;
using nlohmann::json;

namespace {

// The one send-as address of Alice that becomes an alias here; her own address stays the account's
// mail.
const std::string kWork = "alice@work.example.com";

// Per account or alias mail: its owner's mail ("" for an account), name and signatures as
// (signGmail, signDefault, signHtml).
struct StoredRow {
  // Filled only when the row is an alias with an account, so an empty owner tells an account row
  // from an alias row.
  std::string owner;
  std::optional<std::string> name;
  std::vector<std::tuple<int, int, std::string>> signatures;
};

class AliasesNetTest : public StoredAccountNetTest {
 protected:
  // Copies everything into plain values inside the read, so the tests can compare rows after the
  // transaction has ended. The map is keyed by mail, so its size counts distinct mails, and each
  // call reads the store again.
  std::map<std::string, StoredRow> stored() {
    return stack().perform_read([](nova::data::Transaction& t) {
      std::map<std::string, StoredRow> rows;
      // This fetch returns aliases along with accounts, which is why each object is cast to
      // VLMAlias to find its owner.
      for (const VLMAccount& account : VLMAccount::fetch(t, VLMAccount::request())) {
        StoredRow row;
        if (VLMAlias alias = VLMAlias::cast(account.object()); alias && alias.account()) {
          row.owner = alias.account().mail().value_or("");
        }
        row.name = account.name();
        for (const VLMSignature& signature : account.signatures()) {
          // A missing signHtml shows as "?", which keeps it apart from a signature stored as an
          // empty string, as Bob's is.
          row.signatures.emplace_back(signature.signGmail(), signature.signDefault(), signature.signHtml().value_or("?"));
        }
        rows[account.mail().value_or("")] = row;
      }
      return rows;
    });
  }

  // Expects the refresh as a whole to end without an error. The test with the refused list relies
  // on this too: one account's failure must not become the error of the whole operation.
  void refresh_all() {
    auto refresh = std::make_shared<VLMAllAliasesListOperation>();
    run(std::vector{refresh});
    EXPECT_FALSE(refresh->error()) << refresh->error()->text();
  }
};

TEST_F(AliasesNetTest, TheStartUpRefreshStoresEveryAccountsSendAsAddressesOnce) {
  store_account(alice_mail, 0);
  store_account(bob_mail, 1);
  refresh_all();

  auto rows = stored();
  // Two accounts plus the alias for kWork; each account's own address adds no further row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[kWork].owner, alice_mail);
  EXPECT_EQ(rows[kWork].name, "Alice (Work)");
  EXPECT_EQ(rows[kWork].signatures, (std::vector<std::tuple<int, int, std::string>>{
                                        {1, 1, "<div>Alice Example, Example Works</div>"}}));
  EXPECT_EQ(rows[alice_mail].signatures,
            (std::vector<std::tuple<int, int, std::string>>{{1, 1, "<div>-- <br>Alice</div>"}}));
  // Bob's empty signature is still stored as a row, with "" as its text and both flags set.
  EXPECT_EQ(rows[bob_mail].signatures, (std::vector<std::tuple<int, int, std::string>>{{1, 1, ""}}));
  // The alias has a folder named after its zguid, and the aainfo.txt in it names the alias's mail.
  // Taking front() is enough because kWork is the only alias.
  EXPECT_EQ(read_file(files() / stack().perform_read([](nova::data::Transaction& t) {
              return VLMAlias::fetch(t, VLMAlias::request()).front().zguid();
            }) / "aainfo.txt"),
            "alias: " + kWork);
  // One list call per account: three rows exist, but the alias causes no call of its own.
  EXPECT_EQ(count_requests("gmail.users.settings.sendAs.list"), 2);

  // A second refresh must find the rows it stored before; otherwise Alice would now hold two
  // signatures instead of one.
  refresh_all();
  EXPECT_EQ(stored().size(), 3u);
  EXPECT_EQ(stored()[alice_mail].signatures.size(), 1u);
}

TEST_F(AliasesNetTest, AnAccountWhoseListFailsIsSkippedAndTheNextOneIsStillRefreshed) {
  store_account(alice_mail, 0);
  store_account(bob_mail, 1);
  // Alice is refreshed first; her call alone is refused.
  client().control("POST", "/_fake/faults",
                   {{"method", "GET"}, {"path", "/gmail/v1/users/me/settings/sendAs"}, {"status", 400}, {"count", 1}});
  refresh_all();

  auto rows = stored();
  // Only the two accounts: Alice's list never arrived, so the alias for kWork was not created.
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[alice_mail].signatures.empty());  // her store step cancelled itself
  EXPECT_EQ(rows[bob_mail].signatures.size(), 1u);
  // The refused call is in the log as well, so two means one call for each account and no retry
  // for Alice.
  EXPECT_EQ(count_requests("gmail.users.settings.sendAs.list"), 2);
}

TEST_F(AliasesNetTest, AResourceReadFromGmailIsWrittenBackWhole) {
  auto shadow = store_account(alice_mail);
  auto get = std::make_shared<VLMAliasGetGmailOperation>();
  get->account_shadow = shadow;
  get->send_as_mail = kWork;
  auto patch = std::make_shared<VLMAliasPatchGmailOperation>();  // takes the resource just read
  patch->account_shadow = shadow;
  add_chain(queue_, {get, patch});
  // Waiting for the last link is enough, since patch can only start with the resource that get has
  // finished reading.
  patch->wait_until_finished();
  ASSERT_FALSE(patch->error()) << patch->error()->text();
  ASSERT_TRUE(patch->typed_response());
  EXPECT_EQ(patch->typed_response()->sendAsEmail, kWork);
  EXPECT_EQ(patch->typed_response()->displayName, "Alice (Work)");

  // Starts from the whole resource that was read and changes one field, so the write carries the
  // display name along with the new signature.
  VLMGmailSendAs changed = *get->typed_response();
  changed.signature = "<div>New signature</div>";
  auto write = std::make_shared<VLMAliasPatchGmailOperation>();
  write->account_shadow = shadow;
  write->send_as = changed;
  run(std::vector{write});
  ASSERT_FALSE(write->error()) << write->error()->text();
  EXPECT_EQ(write->typed_response()->signature, "<div>New signature</div>");
  // Asks the server again instead of relying on the patch's answer, to show what Gmail now holds.
  // The address is encoded because it becomes part of the path.
  const json now = ok(gmail + "/settings/sendAs/" + url_encode(kWork));
  EXPECT_EQ(now.value("signature", ""), "<div>New signature</div>");
  EXPECT_EQ(now.value("displayName", ""), "Alice (Work)");
  // One patch from the chain and one from the direct write.
  EXPECT_EQ(count_requests("gmail.users.settings.sendAs.patch"), 2);
}

}  // namespace
