/*
 * Turns mail header text into address records and checks their names, keys and number. Tests that
 * need records run in transactions of the store fixture, while the pure text helpers are called
 * without a store. A record is found by its key, which is the lower-case mail, an underscore and
 * the lower-case name, so parsing a header and asking for a pair directly lead to the same record.
 * Some tests use a second transaction to show that records outlast the one that created them.
 */
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Store/StoreFixture.h"
#include "support/LogCapture.h"

#include <optional>
#include <string>
#include <vector>

using nova::data::Transaction;

namespace {

class AddressUtilityTest : public VLMStoreFixture {
 protected:
  // The fetch also sees records created earlier in the same transaction, so counts can be checked
  // before it ends.
  static std::size_t address_count(Transaction& t) { return VLMAddress::fetch(t, VLMAddress::request()).size(); }
};

struct Expected {
  std::string input;
  std::string mail, full_name, first_name;
  // No value means the last name was not set, which differs from an empty one.
  std::optional<std::string> last_name;
  std::string key;
};

TEST_F(AddressUtilityTest, OneAddressGivesTrimmedLowerCaseMailNamesAndKey) {
  // Lower-casing covers accented letters as well, as É shows. Two blanks between names stay in the
  // full name and the key but are dropped where the name is split. Quotes around a name leave the
  // full name but stay in the key, and such a name is not split: all of it becomes the first name.
  const Expected cases[] = {
      {"Ann Lee <Ann.Lee@X.org>", "ann.lee@x.org", "Ann Lee", "Ann", "Lee", "ann.lee@x.org_ann lee"},
      // Blanks, a tab, a no-break space and an em space around a bare mail.
      {" \t\u00a0Ann@X.org\u2003 ", "ann@x.org", "", "", "", "ann@x.org_"},
      {"Cher <cher@x.org>", "cher@x.org", "Cher", "", "Cher", "cher@x.org_cher"},
      {"Ann  Marie Lee <a@x.org>", "a@x.org", "Ann  Marie Lee", "Ann", "Marie Lee", "a@x.org_ann  marie lee"},
      {"\"Ann Lee\" <ann@x.org>", "ann@x.org", "Ann Lee", "Ann Lee", std::nullopt, "ann@x.org_\"ann lee\""},
      {"ÉLODIE Ünal <ÉLO@X.ORG>", "élo@x.org", "ÉLODIE Ünal", "ÉLODIE", "Ünal", "élo@x.org_élodie ünal"},
      // Two mails: the name before the first "<", the mail after the last.
      {"Ann <a@x.org> <b@x.org>", "b@x.org", "Ann", "", "Ann", "b@x.org_ann"},
  };
  stack->perform_sync([&](Transaction& t) {
    for (const Expected& c : cases) {
      SCOPED_TRACE(c.input);
      const VLMAddress address = VLMAddressUtility::parse_address_list(c.input, t);
      // A failed assertion returns from the lambda, so the remaining cases are skipped.
      ASSERT_TRUE(address);
      EXPECT_EQ(address.mail(), c.mail);
      EXPECT_EQ(address.fullName(), c.full_name);
      EXPECT_EQ(address.firstName(), c.first_name);
      EXPECT_EQ(address.lastName(), c.last_name);
      EXPECT_EQ(address.uniqueAddressId(), c.key);
      EXPECT_EQ(address.addressType(), 0);
    }
  });
}

TEST_F(AddressUtilityTest, BlankValuesAndEmptyMailsGiveNothing) {
  stack->perform_sync([&](Transaction& t) {
    for (const char* text : {"", "   ", "\t", "Ann <>", "Ann < >"}) {
      EXPECT_FALSE(VLMAddressUtility::parse_address_list(text, t)) << text;
    }
    EXPECT_FALSE(VLMAddressUtility::get_address(" ", "Ann", t));
    // A refused value must not leave a half-made record behind.
    EXPECT_EQ(address_count(t), 0u);
  });
}

TEST_F(AddressUtilityTest, OnePairIsOneRecordWhoseNamesAreNeverRewritten) {
  stack->perform_sync([&](Transaction& t) {
    const VLMAddress first = VLMAddressUtility::get_address("Ann@X.org", "Ann Lee", t);
    // The handle is const but its record can still change. The altered name would turn back into
    // Ann if a later lookup filled in the names again.
    first.set_firstName(std::string("Annie"));
    // Unsaved in this transaction, still found by its key.
    EXPECT_EQ(VLMAddressUtility::get_address(" ann@x.org ", " ann lee", t), first);
    EXPECT_EQ(first.firstName(), "Annie");
    // Quoted and unquoted names are two records; so are two names of one mail.
    EXPECT_NE(VLMAddressUtility::parse_address_list("\"Ann Lee\" <ann@x.org>", t), first);
    EXPECT_NE(VLMAddressUtility::get_address("ann@x.org", "", t), first);
    EXPECT_EQ(address_count(t), 3u);
  });
  // The record now has to be found in the store by its key, since this transaction did not create
  // it.
  stack->perform_sync([&](Transaction& t) {
    const VLMAddress again = VLMAddressUtility::parse_address_list("Ann Lee <ann@x.org>", t);
    EXPECT_EQ(again.firstName(), "Annie");
    EXPECT_EQ(address_count(t), 3u);
  });
}

TEST_F(AddressUtilityTest, HeaderValuesSplitAtCommasBetweenAddresses) {
  struct Case {
    std::string value;
    std::vector<std::string> mails;
    bool warns;
  };
  // Escaped quotes do not end a quoted name, so the comma in "hi, there" separates nothing. An
  // entry without a mail is skipped and the rest are still read. With the unclosed quote every
  // comma splits, and the first piece has no brackets, so it is taken as a mail and lower-cased.
  const Case cases[] = {
      {"\"Lee, Ann\" <ann@x.org>, bob@x.org", {"ann@x.org", "bob@x.org"}, false},
      {"Ann <ann@x.org>, Ann <ann@x.org>", {"ann@x.org", "ann@x.org"}, false},
      {"ann@x.org, bob@x.org\r\n", {"ann@x.org", "bob@x.org"}, false},
      {"\"Say \\\"hi, there\\\"\" <s@x.org>", {"s@x.org"}, false},
      {"Ann <>, bob@x.org", {"bob@x.org"}, true},
      // A quote that never closes cannot hold the value together.
      {"\"Lee, Ann <ann@x.org>, bob@x.org", {"\"lee", "ann@x.org", "bob@x.org"}, false},
      {"  \t", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Each case has its own capture, so a warning from one case cannot satisfy or spoil the next.
    nova::test::LogCapture log;
    stack->perform_sync([&](Transaction& t) {
      std::vector<std::string> mails;
      for (const VLMAddress& address : VLMAddressUtility::split_addresses(c.value, t))
        mails.push_back(address.mail().value_or("?"));
      EXPECT_EQ(mails, c.mails);
    });
    const std::string text = log.text();
    // The warning quotes the whole header value and not just the entry that failed.
    EXPECT_EQ(text.find("nil addr for " + c.value) != std::string::npos, c.warns) << text;
    if (!c.warns) {
      EXPECT_EQ(text.find("nil addr"), std::string::npos) << text;
    }
  }
  stack->perform_sync([&](Transaction& t) {
    const auto pair = VLMAddressUtility::split_addresses("\"Lee, Ann\" <ann@x.org>", t);
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].fullName(), "Lee, Ann");
    // A repeated address stays twice in the list, but both entries are the same record.
    const auto twice = VLMAddressUtility::split_addresses("Ann <ann@x.org>, Ann <ann@x.org>", t);
    EXPECT_EQ(twice[0], twice[1]);
    EXPECT_EQ(VLMAddressUtility::split_addresses("ann@x.org\n", t)[0].uniqueAddressId(), "ann@x.org_");
  });
}

TEST(AddressTextTest, KeysAndNameSplits) {
  EXPECT_EQ(VLMAddressUtility::clean_mail(" Ann@X.org\t", " Ann LEE "), "ann@x.org_ann lee");
  // The underscore stays when the name is empty, so a bare mail has a key of its own.
  EXPECT_EQ(VLMAddressUtility::clean_mail("a@x.org", ""), "a@x.org_");
  struct Split {
    std::string name, first, last;
  };
  // The split is at the first run of spaces. A single word counts as the last name, and a tab does
  // not separate.
  const Split splits[] = {
      {"", "", ""}, {"Cher", "", "Cher"}, {"Ann Lee", "Ann", "Lee"}, {"Ann Marie Lee", "Ann", "Marie Lee"},
      {"Ann   Lee", "Ann", "Lee"}, {"Ann\tLee", "", "Ann\tLee"},
  };
  for (const Split& s : splits) {
    EXPECT_EQ(VLMAddressUtility::split_name(s.name), std::make_pair(s.first, s.last)) << s.name;
  }
}

TEST_F(AddressUtilityTest, DisplayNameFallsBackToMailThenUnknown) {
  stack->perform_sync([&](Transaction& t) {
    // A handle without a record gives an empty text, while a record with neither name nor mail
    // gives Unknown.
    EXPECT_EQ(VLMAddressUtility::display_name(VLMAddress()), "");
    VLMAddress named = VLMAddress::create(t);
    named.set_fullName(std::string(" Ann <Lee> & co "));
    named.set_mail(std::string("ann@x.org"));
    // The full name comes back with its outer blanks. Only the second argument turns on the HTML
    // escaping.
    EXPECT_EQ(VLMAddressUtility::display_name(named), " Ann <Lee> & co ");
    EXPECT_EQ(VLMAddressUtility::display_name(named, true), " Ann &lt;Lee&gt; &amp; co ");
    VLMAddress blank = VLMAddress::create(t);
    // A name of blanks alone counts as missing, so the mail is shown.
    blank.set_fullName(std::string(" \t "));
    blank.set_mail(std::string("ann@x.org"));
    EXPECT_EQ(VLMAddressUtility::display_name(blank), "ann@x.org");
    EXPECT_EQ(VLMAddressUtility::display_name(VLMAddress::create(t)), "Unknown");
  });
}

TEST(AddressTypeLabelTest, EveryHeaderRowHasItsLabel) {
  // The subject row is the one with an empty label.
  const std::pair<recipient_type, const char*> labels[] = {
      {recipient_type::from, "From:"},         {recipient_type::to, "To:"},  {recipient_type::cc, "Cc:"},
      {recipient_type::bcc, "Bcc:"},           {recipient_type::replyto, "Reply To:"},
      {recipient_type::subject, ""},           {recipient_type::date, "Date:"},
  };
  for (const auto& [type, label] : labels) EXPECT_EQ(VLMAddressUtility::address_type_label(type), label);
}

}  // namespace
