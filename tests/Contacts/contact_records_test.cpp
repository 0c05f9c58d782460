/*
 * Checks how contact rows are written and read back. insert_contacts turns mail and names into a
 * key, and that key decides whether a person gets a new row or an existing one is changed. Other
 * cases look rows up by mail, build their display text and collect photo links. Most of them call
 * the utility inside a transaction, while the card import and the photo link lookup run as
 * operations on rows stored beforehand.
 */
#include "Contacts/Import/VLMContactAppleDataOperation.h"
#include "Contacts/Records/VLMPhotoLinkDataOperation.h"
#include "ContactsFixture.h"

namespace {

using ContactRecordsTest = ContactsFixture;

// Puts the arguments that rarely vary last, with defaults for a row from the "Contacts" provider
// of type 1.
VLMContact insert(Transaction& t, const std::string& mail, const std::string& first, const std::string& last,
                  const std::string& provider = "Contacts", std::int16_t type = 1, bool only_new = false,
                  const std::string& photo = "", const std::string& identifier = "person-1") {
  return VLMContactUtility::insert_contacts(mail, first, last, identifier, provider, type, photo, only_new, t);
}

TEST_F(ContactRecordsTest, APersonGivesOneNormalisedRowAndASecondWriterChangesOnlyTypeAndProvider) {
  in_store([&](Transaction& t, const Mailbox&) {
    VLMContact row = insert(t, "  Ann.Lee@X.org ", "Ann", "Lee");
    ASSERT_TRUE(row);
    // The key is the normalised mail, an underscore and the lower-cased full name. The names
    // themselves keep their case.
    EXPECT_EQ(ContactRow::of(row), (ContactRow{"ann.lee@x.org", "Ann", "Lee", "Ann Lee", "person-1", "Contacts",
                                               "ann.lee@x.org_ann lee", 1, 0}));
    EXPECT_EQ(row.photoLink(), "");
    row.set_rank(7);

    // Found again (the key is built from the same mail and names): only_new gives nothing.
    EXPECT_FALSE(insert(t, "ann.lee@x.org", " Ann ", "Lee ", "Contacts", 1, true, "", "person-2"));
    // Another writer: the row takes its type and provider, nothing else.
    VLMContact again = insert(t, "ANN.LEE@x.org", "Ann", "Lee", "App", 0, false, "", "");
    // The same row comes back, and it keeps rank 7 and identifier "person-1" although this writer
    // passed an empty identifier.
    EXPECT_EQ(again, row);
    EXPECT_EQ(ContactRow::of(again), (ContactRow{"ann.lee@x.org", "Ann", "Lee", "Ann Lee", "person-1", "App",
                                                 "ann.lee@x.org_ann lee", 0, 7}));
  });
  EXPECT_EQ(rows().size(), 1u);
}

// The name is part of the key, so one mail may have several rows. A lookup by mail ignores case
// and outer white space and must return all of them, but not Ann Lee's row under the other mail.
TEST_F(ContactRecordsTest, OneMailWithTwoNamesGivesTwoRowsBothFoundByMail) {
  in_store([&](Transaction& t, const Mailbox&) {
    insert(t, "lee@x.org", "Ann", "Lee");
    insert(t, "lee@x.org", "A.", "Lee");
    insert(t, "other@x.org", "Ann", "Lee");
    std::vector<ContactRow> found = rows_of(VLMContactUtility::contacts_with_mail(" LEE@x.org\t", t));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].full_name, "Ann Lee");
    EXPECT_EQ(found[1].full_name, "A. Lee");
  });
}

TEST_F(ContactRecordsTest, TheFullNameAndKeyLeaveNoStrayBlank) {
  struct Case {
    std::string first, last, full, key;
  };
  const std::vector<Case> cases = {
      {"", "Lee", "Lee", "a@x.org_lee"},
      {"Ann", "", "Ann", "a@x.org_ann"},
      {"", "", "", "a@x.org_"},
      {"  ", "\t", "", "a@x.org_"},
      {" Ann\u00A0", " LEE ", "Ann LEE", "a@x.org_ann lee"},  // a no-break space is white space too
      {"Ümit", "Öz", "Ümit Öz", "a@x.org_ümit öz"},
  };
  for (const Case& c : cases) {
    in_store([&](Transaction& t, const Mailbox&) {
      VLMContact row = insert(t, "a@x.org", c.first, c.last);
      ASSERT_TRUE(row);
      EXPECT_EQ(row.fullName(), c.full) << c.first << "|" << c.last;
      EXPECT_EQ(row.uniqueContactId(), c.key);
      EXPECT_EQ(row.firstName(), c.first);  // the names are kept as given
      EXPECT_EQ(row.lastName(), c.last);
      t.delete_object(row.object());
    });
  }
  EXPECT_EQ(VLMContactUtility::unique_contact_id("\u2003X@Y.org ", " Ann LEE "), "x@y.org_ann lee");
  // Line breaks are not white space here.
  EXPECT_EQ(VLMContactUtility::unique_contact_id("\nX@Y.org", "Ann\n"), "\nx@y.org_ann\n");
}

// A mail without an @, the empty one included, gives back an empty contact instead of a row.
TEST_F(ContactRecordsTest, AMailWithoutAtMakesNoRow) {
  in_store([&](Transaction& t, const Mailbox&) {
    EXPECT_FALSE(insert(t, "ann.lee.x.org", "Ann", "Lee"));
    EXPECT_FALSE(insert(t, "", "Ann", "Lee"));
  });
  EXPECT_TRUE(rows().empty());
}

TEST_F(ContactRecordsTest, AnAppRowMetByTheImportBecomesAContactsRowKeepingNamesIdentifierAndRank) {
  in_store([&](Transaction& t, const Mailbox& mailbox) {
    VLMMessage m = message(t, mailbox, address(t, "ann@x.org", "Ann Lee"));
    EXPECT_EQ(VLMContactUtility::rank_message(m, contact_rank::rank_star, t).size(), 1u);
  });
  // The star stored "Ann Lee" as first name with no last name, while the card splits it into Ann
  // and Lee. Both join to the same full name and so to the same key, which is how the import meets
  // the existing row.
  write_card("ann.vcf", {"UID:card-ann", "N:Lee;Ann;;;", "EMAIL:Ann@X.org"});
  auto import = std::make_shared<VLMContactAppleDataOperation>();
  import->defaults = &defaults;
  run(import);
  EXPECT_FALSE(import->error());
  // The fallback list has one element, so a missing result fails the check instead of passing for
  // zero new rows.
  EXPECT_EQ(import->typed_result().value_or(VLMValueList{{1}}).size(), 0u);  // no new row
  EXPECT_EQ(rows(), (std::vector<ContactRow>{{"ann@x.org", "Ann Lee", "", "Ann Lee", "", "Contacts", "ann@x.org_ann lee", 1, 5}}));
}

TEST_F(ContactRecordsTest, TheDisplayStringShowsTheNameAndTheMailBetweenBrackets) {
  struct Case {
    std::optional<std::string> full, mail;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"Ann Lee", "ann@x.org", "Ann Lee <ann@x.org>"},
      {"   ", "ann@x.org", "<ann@x.org>"},
      {std::nullopt, "ann@x.org", "<ann@x.org>"},
      {"Ann Lee", std::nullopt, "Ann Lee"},
      {std::nullopt, std::nullopt, ""},
  };
  in_store([&](Transaction& t, const Mailbox&) {
    for (const Case& c : cases) {
      // Rows are created directly because insert_contacts refuses a row without a mail, and the
      // cases need absent fields.
      VLMContact row = VLMContact::create(t);
      row.set_fullName(c.full);
      row.set_mail(c.mail);
      EXPECT_EQ(VLMContactUtility::display_string(row), c.shown);
    }
  });
}

// Traces three rows of one mail: Ann keeps photos/1, A. Lee goes from an empty link to photos/3,
// and Annie, whose link is absent and not just empty, stays without one.
TEST_F(ContactRecordsTest, PhotoLinksAreFoundByTheLowerCasedMailOnly) {
  in_store([&](Transaction& t, const Mailbox&) {
    VLMContact first = insert(t, "ann@x.org", "Ann", "Lee", "me@gmail.com", 2, false, "https://photos/1");
    insert(t, "ann@x.org", "A.", "Lee", "Contacts", 1, false, "");
    VLMContact absent = insert(t, "ann@x.org", "Annie", "", "App", 0, false, "");
    absent.set_photoLink(std::nullopt);
    // A link never replaces one that is there, and fills only a present empty one.
    insert(t, "ann@x.org", "Ann", "Lee", "me@gmail.com", 2, false, "https://photos/2");
    insert(t, "ann@x.org", "A.", "Lee", "me@gmail.com", 2, false, "https://photos/3");
    insert(t, "ann@x.org", "Annie", "", "me@gmail.com", 2, false, "https://photos/4");
    EXPECT_EQ(first.photoLink(), "https://photos/1");
    EXPECT_EQ(absent.photoLink(), std::nullopt);
  });

  auto links = [&](std::optional<std::string> mail) {
    auto op = std::make_shared<VLMPhotoLinkDataOperation>();
    op->mail = std::move(mail);
    run(op);
    return op;
  };
  auto capitals = links("ANN@X.ORG");
  EXPECT_FALSE(capitals->error());
  EXPECT_EQ(capitals->typed_result(), (std::vector<std::string>{"https://photos/1", "https://photos/3"}));
  // The lookup lower-cases the mail but does not trim it, so the leading blank finds nothing. That
  // is an empty result, not an error, whereas an absent mail is invalid input.
  EXPECT_EQ(links(" ann@x.org")->typed_result(), std::vector<std::string>{});
  auto none = links(std::nullopt);
  ASSERT_TRUE(none->error());
  EXPECT_TRUE(none->error()->is(operation_error::invalid_input));
}

}  // namespace
