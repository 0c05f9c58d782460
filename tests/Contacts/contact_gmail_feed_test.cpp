// The contacts of a Google contacts feed answer, read by the store step of the feed import: the
// members it reads, the kinds it accepts, names, identifiers and photo links, and what becomes
// of rows that exist already.
#include "Contacts/Google/VLMContactGmailSingleAccountImportDataOperation.h"
#include "ContactsFixture.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The mail of the mailbox's own account, which rows read with account 0 get as their provider.
const std::string me = "me@example.com";
const std::string other_account = "other@example.org";

// Wraps a value as {"$t": value}, the form in which the feed carries its texts.
json text(const std::string& value) { return {{"$t", value}}; }
json feed_of(json entries) { return {{"feed", {{"entry", std::move(entries)}}}}; }
json emails(std::initializer_list<const char*> addresses) {
  // Made an array from the start: a default json is null, so an empty list of addresses would
  // otherwise come out as null.
  json list = json::array();
  for (const char* address : addresses) list.push_back({{"address", address}, {"rel", "other"}});
  return list;
}
json given_family(const std::string& given, const std::string& family) {
  return {{"gd$givenName", text(given)}, {"gd$familyName", text(family)}};
}

// Runs the store step alone on answers built by hand. A case may first leave rows with store_row,
// then calls read and compares the list of created contacts with the rows in the store; the two
// differ when a row existed before.
class ContactGmailFeedTest : public ContactsFixture {
 protected:
  // The store step of the account with the answer; its outcome.
  std::shared_ptr<VLMContactGmailSingleAccountImportDataOperation> read(const json& answer, std::size_t account = 0) {
    auto op = std::make_shared<VLMContactGmailSingleAccountImportDataOperation>();
    // 0 stands for the mailbox's account, any other number for the second account, which is made
    // when first asked for.
    op->account_shadow = account == 0 ? shadow_of_me() : shadow_of_other();
    // The answer is handed over directly, so no download step has to run before this one.
    op->contacts_json = answer;
    run(op);
    return op;
  }
  std::shared_ptr<VLMAccountShadow> shadow_of_me() {
    return in_store([](Transaction&, Mailbox& box) { return VLMAccountShadow::make(box.account); });
  }
  std::shared_ptr<VLMAccountShadow> shadow_of_other() {
    return stack->perform_sync([](Transaction& t) {
      auto found = VLMAccount::fetch(t, VLMAccount::request());
      for (const VLMAccount& account : found) {
        if (account.mail() == other_account) return VLMAccountShadow::make(account);
      }
      // Reached only when no account has this mail yet, so a second call finds the first account
      // instead of making another.
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(other_account);
      return VLMAccountShadow::make(account);
    });
  }
  // The created rows of a finished step, as (mail, first, last, full name, identifier, photo link).
  using Created = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;
  static std::vector<Created> created(const VLMBaseOperation& op) {
    std::vector<Created> list;
    // A result that is no contact list also comes out as an empty list, which is why cases check
    // the error separately.
    for (const auto& c : vlm_contact_list(op.result()).value_or(VLMContactShadowList{})) {
      // An absent photo link shows as "?", so it cannot pass for an empty one.
      list.emplace_back(c->mail.value_or(""), c->first_name.value_or(""), c->last_name.value_or(""),
                        c->full_name.value_or(""), c->identifier.value_or(""), c->photo_link.value_or("?"));
    }
    return list;
  }
  std::vector<std::string> photo_links() {
    return stack->perform_read([](Transaction& t) {
      std::vector<std::string> links;
      for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request().order_by("uniqueContactId", true)))
        links.push_back(c.photoLink().value_or("(absent)"));
      return links;
    });
  }
  // A row as another writer leaves it.
  void store_row(const std::string& mail, const std::string& first, const std::string& last, std::int16_t type,
                 const std::string& provider, const std::string& photo, int rank = 0) {
    in_store([&](Transaction& t, Mailbox&) {
      // The identifier is "card-1" for all these rows, so a case can see whether a feed with
      // another identifier replaces it.
      VLMContact c = VLMContactUtility::insert_contacts(mail, first, last, "card-1", provider, type, photo, false, t);
      c.set_rank(rank);
    });
  }
};

// Two of the five addresses give rows: the one without @ and the blank one are dropped, and the
// last repeats the first. Of the links, the first is not an image, the second has no href and the
// third spells its type with a capital, which does not match; the fourth is taken and the fifth
// comes too late. The title is passed over because there is a name object.
TEST_F(ContactGmailFeedTest, OneRowPerAddressWithTheEntrysNamesIdentifierAndPhoto) {
  const json entry = {
      {"id", text("http://www.google.com/m8/feeds/contacts/me%40example.com/base/12ab")},
      {"gd$name", given_family("Ann", "Lee")},
      {"title", text("Not This")},
      {"gd$email", emails({"ann@x.org", "  ANN.Lee@Work.X.org\t", "no-at-sign", "   ", "Ann@X.org"})},
      {"link", json::array({{{"rel", "self"}, {"type", "text/html"}, {"href", "http://x/self"}},
                            {{"type", "image/png"}},
                            {{"type", "Image/jpeg"}, {"href", "http://x/capital"}},
                            {{"type", "image/png"}, {"href", "http://x/photo/12ab"}},
                            {{"type", "image/*"}, {"href", "http://x/later"}}})},
  };
  auto op = read(feed_of(json::array({entry})));
  ASSERT_FALSE(op->error()) << op->error()->text();
  // The address equal to the first once normalised adds nothing.
  EXPECT_EQ(created(*op), (std::vector<Created>{{"ann@x.org", "Ann", "Lee", "Ann Lee", "12ab", "http://x/photo/12ab"},
                                               {"ann.lee@work.x.org", "Ann", "Lee", "Ann Lee", "12ab", "http://x/photo/12ab"}}));
  const std::vector<ContactRow> all = rows();
  ASSERT_EQ(all.size(), 2u);
  for (const ContactRow& row : all) {
    EXPECT_EQ(row.provider, me);
    EXPECT_EQ(row.address_type, 2);
    EXPECT_EQ(row.rank, 0);
  }
  EXPECT_EQ(all[0].key, "ann.lee@work.x.org_ann lee");
}

TEST_F(ContactGmailFeedTest, NamesComeFromTheNameObjectElseFromTheTitle) {
  struct Case {
    const char* what;
    json entry;
    const char* first;
    const char* last;
    const char* full;
  };
  // A title is split at its first space, and a single word becomes the last name. A name object
  // wins over the title even when it is empty, while a name of another type falls back to the
  // title. The spaces around " Ann " and "Lee " stay in the two names but do not get into the full
  // name.
  const std::vector<Case> cases = {
      {"title of three words", {{"title", text("Ann Marie Lee")}}, "Ann", "Marie Lee", "Ann Marie Lee"},
      {"title of one word", {{"title", text("Cher")}}, "", "Cher", "Cher"},
      {"empty name object beside a title", {{"gd$name", json::object()}, {"title", text("Ann Lee")}}, "", "", ""},
      {"family name only", {{"gd$name", {{"gd$familyName", text("Lee")}}}}, "", "Lee", "Lee"},
      {"names kept untrimmed", {{"gd$name", given_family(" Ann ", "Lee ")}}, " Ann ", "Lee ", "Ann Lee"},
      {"a name that is no object reads the title", {{"gd$name", "Ann Lee"}, {"title", text("Bo Ek")}}, "Bo", "Ek", "Bo Ek"},
      {"a title that is no object", {{"title", "Ann Lee"}}, "", "", ""},
      {"neither", json::object(), "", "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json entry = c.entry;
    // The rows of earlier cases stay in the store, so each case takes an address of its own, p1 to
    // p8.
    const std::string mail = "p" + std::to_string(++n) + "@x.org";
    entry["gd$email"] = json::array({{{"address", mail}}});
    auto op = read(feed_of(json::array({entry})));
    // Must stop the case on failure, as the next line takes the first element.
    ASSERT_EQ(created(*op).size(), 1u);
    const Created row = created(*op)[0];
    EXPECT_EQ(std::get<1>(row), c.first);
    EXPECT_EQ(std::get<2>(row), c.last);
    EXPECT_EQ(std::get<3>(row), c.full);
    EXPECT_EQ(std::get<4>(row), "") << "no id";
    // Without a link the contact has an empty photo link, not an absent one, which would show as
    // "?".
    EXPECT_EQ(std::get<5>(row), "") << "no link";
  }
  const std::vector<ContactRow> all = rows();
  // Index 2 is the third case, since one-digit numbers sort the same as text. With no name,
  // nothing follows the underscore of the key.
  EXPECT_EQ(all[2].key, "p3@x.org_") << "the empty name object";
}

TEST_F(ContactGmailFeedTest, IdentifiersAreTheLastPathComponentOfTheId) {
  struct Case {
    json id;
    const char* identifier;
  };
  const std::vector<Case> cases = {{text("http://g/m8/feeds/contacts/me/base/12ab"), "12ab"},
                                   {text("http://g/base/7f/"), "7f"},
                                   {text("plain"), "plain"},
                                   {text("/"), "/"},
                                   {"http://g/base/9", ""},
                                   {{{"$t", 5}}, ""}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.dump());
    const json entry = {{"id", c.id}, {"gd$email", json::array({{{"address", "id" + std::to_string(++n) + "@x.org"}}})}};
    auto op = read(feed_of(json::array({entry})));
    ASSERT_EQ(created(*op).size(), 1u);
    EXPECT_EQ(std::get<4>(created(*op)[0]), c.identifier);
  }
}

TEST_F(ContactGmailFeedTest, AnswersAndEntriesOfTheWrongShapeStoreNothing) {
  // This entry is valid by itself, so where it is used below, nothing being stored is due to the
  // shape around it.
  const json ann = {{"gd$name", given_family("Ann", "Lee")}, {"gd$email", emails({"ann@x.org"})}};
  struct Case {
    const char* what;
    json answer;
  };
  const std::vector<Case> cases = {
      {"no feed", {{"entry", json::array({ann})}}},
      {"a feed that is no object", {{"feed", json::array({ann})}}},
      {"no entry", {{"feed", {{"title", text("x")}}}}},
      {"an entry that is an object", {{"feed", {{"entry", ann}}}}},
      {"an entry list holding a non-object", feed_of(json::array({ann, "stray"}))},
      {"an entry without addresses, with a name and a photo",
       feed_of(json::array({{{"gd$name", given_family("Bo", "Ek")},
                             {"link", json::array({{{"type", "image/png"}, {"href", "http://x/p"}}})}}}))},
      {"addresses that are no list of objects",
       feed_of(json::array({{{"gd$email", json::array({{{"address", "ann@x.org"}}, "bo@x.org"})}},
                            {{"gd$email", {{"address", "cy@x.org"}}}},
                            {{"gd$email", json::array({{{"address", 7}}})}}}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto op = read(c.answer);
    // A wrong shape inside the answer is no error: the step ends normally with nothing created.
    EXPECT_FALSE(op->error());
    EXPECT_TRUE(created(*op).empty());
    // The cases share one store, so a row let in by one would also show in those after it.
    EXPECT_TRUE(rows().empty());
  }
}

TEST_F(ContactGmailFeedTest, WithoutAnObjectToReadTheStepFails) {
  const json ann = {{"gd$email", emails({"ann@x.org"})}};
  // A valid feed wrapped in an array: the answer itself must be an object, and here, unlike a
  // wrong shape further in, the step fails.
  auto array = read(json::array({feed_of(json::array({ann}))}));
  ASSERT_TRUE(array->error());
  EXPECT_TRUE(array->error()->is(operation_error::invalid_input));

  auto unset = std::make_shared<VLMContactGmailSingleAccountImportDataOperation>();
  // The account is set, so the missing answer is the one thing left to fail on.
  unset->account_shadow = shadow_of_me();
  EXPECT_TRUE(run(unset).error()->is(operation_error::invalid_input)) << "no answer and no step before";

  auto no_account = std::make_shared<VLMContactGmailSingleAccountImportDataOperation>();
  no_account->contacts_json = feed_of(json::array({ann}));
  // With an answer but no account the error is a different one, so a caller can tell the two
  // apart.
  EXPECT_TRUE(run(no_account).error()->is(data_error::missing_account));
  EXPECT_TRUE(rows().empty());
}

TEST_F(ContactGmailFeedTest, AnAccountGoneOrWithoutMailAddsNothing) {
  const json answer = feed_of(json::array({{{"gd$email", emails({"ann@x.org"})}}}));
  // The shadow is made first and the account changed afterwards, as when an account changes
  // between the download and the store step.
  auto shadow = shadow_of_other();
  stack->perform_sync([&](Transaction& t) { shadow->account.in(t).set_mail(std::nullopt); });
  auto op = std::make_shared<VLMContactGmailSingleAccountImportDataOperation>();
  op->account_shadow = shadow;
  op->contacts_json = answer;
  EXPECT_FALSE(run(op).error());
  EXPECT_TRUE(created(*op).empty());

  // The same shadow now points to an account that is no longer in the store; this too ends without
  // an error and without rows.
  stack->perform_sync([&](Transaction& t) { t.delete_object(shadow->account.in(t).object()); });
  auto gone = std::make_shared<VLMContactGmailSingleAccountImportDataOperation>();
  gone->account_shadow = shadow;
  gone->contacts_json = answer;
  EXPECT_FALSE(run(gone).error());
  EXPECT_TRUE(rows().empty());
}

TEST_F(ContactGmailFeedTest, ARowThatExistsTakesTheAccountAndAnEmptyPhotoLinkOnly) {
  store_row("ann@x.org", "Ann", "Lee", 1, "Contacts", "", 12);
  store_row("bo@x.org", "Bo", "Ek", 0, "App", "http://x/kept");
  const json answer = feed_of(json::array({
      {{"id", text("http://g/base/feed-ann")}, {"gd$name", given_family("Ann", "Lee")}, {"gd$email", emails({"Ann@X.org"})},
       {"link", json::array({{{"type", "image/jpeg"}, {"href", "http://x/ann"}}})}},
      {{"title", text("Bo Ek")}, {"gd$email", emails({"bo@x.org"})},
       {"link", json::array({{{"type", "image/jpeg"}, {"href", "http://x/other"}}})}},
  }));
  auto op = read(answer);
  ASSERT_FALSE(op->error());
  EXPECT_TRUE(created(*op).empty()) << "neither row is new";
  // Provider and address type are replaced. The identifier stays "card-1" although the feed gives
  // "feed-ann" for Ann, and her rank stays 12.
  EXPECT_EQ(rows(), (std::vector<ContactRow>{{"ann@x.org", "Ann", "Lee", "Ann Lee", "card-1", me, "ann@x.org_ann lee", 2, 12},
                                             {"bo@x.org", "Bo", "Ek", "Bo Ek", "card-1", me, "bo@x.org_bo ek", 2, 0}}));
  EXPECT_EQ(photo_links(), (std::vector<std::string>{"http://x/ann", "http://x/kept"}));
}

TEST_F(ContactGmailFeedTest, TheSameContactInTwoAccountsKeepsTheFirstPhotoAndTheLastProvider) {
  auto entry_with = [](const char* photo) {
    return feed_of(json::array({{{"gd$name", given_family("Pat", "Roe")},
                                 {"gd$email", emails({"pat@x.org"})},
                                 {"link", json::array({{{"type", "image/*"}, {"href", photo}}})}}}));
  };
  EXPECT_EQ(created(*read(entry_with("http://x/first"), 0)).size(), 1u);
  EXPECT_TRUE(created(*read(entry_with("http://x/second"), 1)).empty());
  const std::vector<ContactRow> all = rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].provider, other_account);
  EXPECT_EQ(all[0].address_type, 2);
  EXPECT_EQ(photo_links(), std::vector<std::string>{"http://x/first"});
}

}  // namespace
