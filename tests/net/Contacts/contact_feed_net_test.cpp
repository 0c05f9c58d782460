// The import from the Google contacts feed against google-fake: one request per enabled account
// with that account's credentials, the rows in account order and then feed order, and a feed
// that answers an error status (as Google's retired feed does) costing only that account.
#include "Accounts/StoredAccountNetTest.h"
#include "Contacts/Google/VLMContactGmailImportOperation.h"
#include "Contacts/Records/VLMContactList.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace nova::test {
namespace {

using namespace std::chrono_literals;

// Runs the contacts import operation against the fake server and checks it from three sides: the
// list the operation returns, the requests the fake recorded, and the contact rows in the store. A
// test first stores its accounts and any rows or faults, then calls import(), which blocks until
// the operation has ended, and then reads the three sides. The seed gives the fake the feeds of
// both mails. Faults must be set before the import, since they take effect on the requests it
// sends.
const std::string first_mail = "first@example.org";
const std::string second_mail = "second@example.org";

class ContactFeedNetTest : public StoredAccountNetTest {
 protected:
  void SetUp() override {
    StoredAccountNetTest::SetUp();
    client().control("POST", "/_fake/seed", {{"dir", fixture("contact-feed-accounts").string()}});
  }
  // The queue is drained first, so that no import is still running while the accounts it uses are
  // removed. Both mails are removed after every test, even where one or neither was stored as an
  // enabled account.
  void TearDown() override {
    feed_queue_.wait_until_all_operations_are_finished();
    for (const std::string& mail : {first_mail, second_mail}) {
      // Turns the removal's callback into a blocking wait. The lambda holds the promise by
      // reference, so the loop must not go on before the callback has run; the wait has no time
      // limit.
      std::promise<void> done;
      VLMGoogleServiceTables::remove_account(mail, [&] { done.set_value(); });
      done.get_future().wait();
    }
    StoredAccountNetTest::TearDown();
  }

  // The end block is set before the operation is queued, so a fast end can't be missed. The
  // promise is shared with the block because after 60 seconds this method returns while the
  // operation may still run and set it later. The check is an EXPECT because gtest's ASSERT macros
  // can't be used in a method that returns a value.
  std::shared_ptr<VLMContactGmailImportOperation> import() {
    auto op = std::make_shared<VLMContactGmailImportOperation>();
    auto ended = std::make_shared<std::promise<void>>();
    op->set_end_block([ended](VLMBaseOperation&) { ended->set_value(); });
    feed_queue_.add_operation(op);
    EXPECT_EQ(ended->get_future().wait_for(60s), std::future_status::ready) << "the import hung";
    return op;
  }
  // The mails of the rows an import created, in its order, each with its provider.
  static std::vector<std::pair<std::string, std::string>> created(const VLMBaseOperation& op) {
    std::vector<std::pair<std::string, std::string>> list;
    // A result that is not a contact list counts as an empty one, so an empty answer here does not
    // prove that the import returned a list.
    for (const auto& c : vlm_contact_list(op.result()).value_or(VLMContactShadowList{}))
      list.emplace_back(c->mail.value_or(""), c->provider.value_or(""));
    return list;
  }
  // Filters by API method, so that other recorded calls don't count. The recorded order is kept,
  // and the tests use it to tell the accounts apart.
  nlohmann::json feed_requests() {
    nlohmann::json asked = nlohmann::json::array();
    for (const auto& request : requests()) {
      if (request.value("api_method", "") == "contacts.feed.list") asked.push_back(request);
    }
    return asked;
  }
  // Every stored row with every attribute, in key order, one line each.
  std::vector<std::string> stored_rows() {
    // An unset attribute is written as "-", which keeps it apart from an empty string. The tests
    // search these lines, so the bars and the order matter: the mail stands between two bars, and
    // the address type follows the provider directly.
    return stack().perform_read([](nova::data::Transaction& t) {
      std::vector<std::string> lines;
      for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request().order_by("uniqueContactId", true))) {
        std::ostringstream line;
        line << c.zguid() << "|" << c.mail().value_or("-") << "|" << c.firstName().value_or("-") << "|"
             << c.lastName().value_or("-") << "|" << c.fullName().value_or("-") << "|" << c.identifier().value_or("-")
             << "|" << c.provider().value_or("-") << "|" << c.addressType() << "|" << c.photoLink().value_or("-")
             << "|" << c.rank() << "|" << c.uniqueContactId().value_or("-");
        lines.push_back(line.str());
      }
      return lines;
    });
  }

  nova::OperationQueue feed_queue_{"contact-feed-net-test", 1};
};

TEST_F(ContactFeedNetTest, OneRequestPerAccountAndTheRowsInAccountThenFeedOrder) {
  // Stored out of their order.
  store_account(second_mail, 1);
  // The second argument decides the account order: first_mail has 0, so it is asked first although
  // it is stored last.
  store_account(first_mail, 0);
  auto op = import();
  ASSERT_FALSE(op->error()) << op->error()->text();
  // Zoé is in both feeds but is listed once, under the account whose feed was read first. Adam's
  // two mails give two rows.
  EXPECT_EQ(created(*op), (std::vector<std::pair<std::string, std::string>>{{"zoe@example.com", first_mail},
                                                                            {"adam@example.com", first_mail},
                                                                            {"adam@work.example.com", first_mail},
                                                                            {"mia@example.com", second_mail},
                                                                            {"bea@example.com", second_mail}}));
  const nlohmann::json asked = feed_requests();
  // Must stop the test on a wrong count, as the loop and the checks after it index both entries.
  ASSERT_EQ(asked.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(asked[i].value("method", ""), "GET");
    EXPECT_EQ(asked[i].value("path", ""), "/m8/feeds/contacts/default/full");
    EXPECT_EQ(asked[i].value("query", ""), "alt=json&v=3.0&max-results=1000000");
    EXPECT_EQ(asked[i].value("status", 0), 200);
  }
  EXPECT_EQ(asked[0].value("account", ""), first_mail) << "the fake names the account by the token it was sent";
  EXPECT_EQ(asked[1].value("account", ""), second_mail);

  // The contact of both accounts: the second one's provider, the first one's photo link.
  const auto zoe = stack().perform_read([](nova::data::Transaction& t) {
    auto rows = VLMContactUtility::contacts_with_mail("zoe@example.com", t);
    // Anything but exactly one row gives empty strings, so a missing or doubled Zoé fails the
    // checks below instead of being indexed.
    return rows.size() == 1 ? std::make_tuple(rows[0].provider().value_or(""), rows[0].photoLink().value_or(""),
                                              rows[0].fullName().value_or(""), rows[0].identifier().value_or(""))
                            : std::make_tuple(std::string(), std::string(), std::string(), std::string());
  });
  EXPECT_EQ(std::get<0>(zoe), second_mail);
  // The photo link still names the first account after the second feed was applied; the "@" of the
  // mail is written as %40 in the path.
  EXPECT_EQ(std::get<1>(zoe), process().base_url() + "/m8/feeds/photos/media/first%40example.org/zoe");
  EXPECT_EQ(std::get<2>(zoe), "Zoé Brandt");
  EXPECT_EQ(std::get<3>(zoe), "zoe");
}

TEST_F(ContactFeedNetTest, AFeedThatAnswersAnErrorStatusCostsOnlyItsAccount) {
  store_account(first_mail, 0);
  store_account(second_mail, 1);
  // Rows from the address book and from an earlier import of the first account.
  stack().perform_sync([](nova::data::Transaction& t) {
    VLMContactUtility::insert_contacts("zoe@example.com", "Zoé", "Brandt", "card-zoe", "Contacts", 1, "", false, t)
        .set_rank(7);
    // Adam belongs to the account whose feed will fail. His old photo link would show whether the
    // failed import touched the row.
    VLMContactUtility::insert_contacts("adam@example.com", "Adam", "Ek", "adam", first_mail, 2, "http://old/adam", false, t);
  });
  const std::vector<std::string> before = stored_rows();
  // With a count of 1 the fault is used up by the first feed request, which is first_mail's
  // because of its order 0; the second account's request gets through.
  client().control("POST", "/_fake/faults",
                   {{"method", "GET"}, {"path", "/m8/feeds/contacts/default/full"}, {"status", 404}, {"count", 1}});
  LogCapture log;
  auto op = import();
  EXPECT_FALSE(op->error()) << "one account's failure is not the import's";
  // Zoé is missing here because her row existed before the import, so the second feed updates it
  // and creates none.
  EXPECT_EQ(created(*op), (std::vector<std::pair<std::string, std::string>>{{"mia@example.com", second_mail},
                                                                            {"bea@example.com", second_mail}}));
  const nlohmann::json asked = feed_requests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].value("status", 0), 404) << "the first account's, by order (a faulted call names no account)";
  EXPECT_EQ(asked[1].value("status", 0), 200);
  EXPECT_EQ(asked[1].value("account", ""), second_mail);

  // The rows that were there are as they were, but for what the second account's feed gives.
  std::vector<std::string> after = stored_rows();
  // Takes out the two new rows, leaving Adam and Zoé to compare with the earlier lines. The bars
  // around the mail make it match as a whole field.
  std::erase_if(after, [](const std::string& row) {
    return row.find("|mia@example.com|") != std::string::npos || row.find("|bea@example.com|") != std::string::npos;
  });
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0], before[0]) << "adam";
  const std::string zoe_now = after[1];
  // Zoé's row can't equal its old line: it went in with provider "Contacts" and type 1, and the
  // second feed makes that second_mail and type 2.
  EXPECT_NE(zoe_now.find("|" + second_mail + "|2|"), std::string::npos) << "the second account's feed names Zoé too";

  const std::string text = log.text();
  std::size_t lines = 0;
  // Counts the occurrences by searching on from one past each hit, so a failure logged twice would
  // give 2.
  for (std::size_t at = text.find("contacts feed of "); at != std::string::npos; at = text.find("contacts feed of ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << text;
  EXPECT_NE(text.find("contacts feed of " + first_mail + " failed: "), std::string::npos) << text;
  EXPECT_NE(text.find("404"), std::string::npos) << text;
  EXPECT_EQ(text.find("op_error"), std::string::npos) << "no second line for the same failure: " << text;
}

TEST_F(ContactFeedNetTest, AFailingFeedOnTheOnlyAccountChangesNoStoredContact) {
  store_account(first_mail, 0);
  stack().perform_sync([](nova::data::Transaction& t) {
    VLMContactUtility::insert_contacts("zoe@example.com", "Zoé", "Brandt", "card-zoe", "Contacts", 1, "", false, t);
    VLMContactUtility::insert_contacts("ann@example.com", "Ann", "", "", "App", 0, "", false, t).set_rank(-1);
  });
  const std::vector<std::string> before = stored_rows();
  client().control("POST", "/_fake/faults", {{"path", "/m8/feeds/contacts/default/full"}, {"status", 404}, {"count", -1}});
  auto op = import();
  EXPECT_FALSE(op->error());
  EXPECT_TRUE(created(*op).empty());
  // Compares whole lines, so a changed rank, provider or name would fail as well as an added or
  // lost row.
  EXPECT_EQ(stored_rows(), before);
}

TEST_F(ContactFeedNetTest, WithoutAnEnabledGmailAccountNothingIsAsked) {
  auto disabled = store_account(first_mail, 0);
  // The account row stays in the store with state 0, so the import has an account to pass over
  // rather than an empty table.
  stack().perform_sync([&](nova::data::Transaction& t) { disabled->account.in(t).set_accountState(0); });
  auto op = import();
  EXPECT_FALSE(op->error());
  // Checked on the result itself, because created() would also give an empty list for a result of
  // another kind.
  ASSERT_TRUE(op->result().is_list());
  EXPECT_TRUE(op->result().list()->empty());
  EXPECT_TRUE(feed_requests().empty());
}

}  // namespace
}  // namespace nova::test
