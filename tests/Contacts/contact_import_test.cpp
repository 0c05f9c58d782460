/*
 * Imports a folder of vCard files into the contact store, clears and imports anew, and hands the
 * outcome to callbacks. Cases write cards, run an operation and compare three things: the contacts
 * it reports as created, the rows in the store and the import date in the defaults. That date
 * decides whether the next unforced import does anything, so cases that import twice force it or
 * set the date themselves. The re-import cases build on the import fixture and start from ranked
 * rows; the manager is tested with an operation finished by hand.
 */
#include "Contacts/Import/VLMContactDeleteImportOperation.h"
#include "Contacts/Import/VLMContactImportOperation.h"
#include "Contacts/Manager/VLMContactManager.h"
#include "ContactsFixture.h"
#include "Store/Queries/VLMContactQueryUtility.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <chrono>

namespace {

using ::testing::HasSubstr;
using SystemClock = std::chrono::system_clock;

class ContactImportTest : public ContactsFixture {
 protected:
  // Makes the operation without running it, so the case decides when it runs.
  std::shared_ptr<VLMContactImportOperation> import(bool force = false) {
    auto op = std::make_shared<VLMContactImportOperation>();
    op->force = force;
    op->defaults = &defaults;
    // Reads clock_now at the time of the call, so a change to the field also reaches an operation
    // made earlier; the fixture must outlive the operation.
    op->clock = [this] { return clock_now; };
    return op;
  }

  // The contacts a finished import created, as (mail, full name, identifier).
  static std::vector<std::tuple<std::string, std::string, std::string>> created(const VLMBaseOperation& op) {
    std::vector<std::tuple<std::string, std::string, std::string>> list;
    // Keeps the order of the result, so the cases also check the order in which contacts were
    // created.
    for (const auto& c : vlm_contact_list(op.result()).value_or(VLMContactShadowList{}))
      list.emplace_back(c->mail.value_or(""), c->full_name.value_or(""), c->identifier.value_or(""));
    return list;
  }

  // A fixed time makes the age of a stored date exact, which the cases one second around the hour
  // need.
  SystemClock::time_point clock_now = SystemClock::time_point(std::chrono::seconds(1'750'000'000));
};

TEST_F(ContactImportTest, EveryAddressWithAtOfEveryCardBecomesAContactsRow) {
  // Covers an address with a parameter, spaces and capitals, one without @, and one behind a group
  // prefix ("item1."); the first and the last become rows.
  write_card("ann.vcf", {"UID:card-ann", "N:Lee;Ann;;;", "EMAIL;TYPE=work: Ann@Work.org ", "EMAIL:not-a-mail",
                         "item1.EMAIL:ann@home.org"});
  write_card("nameless.vcf", {"EMAIL:who@x.org"});
  write_card("shared-1.vcf", {"UID:card-b", "N:Brown;Bea;;;", "EMAIL:desk@x.org"});
  write_card("shared-2.vcf", {"UID:card-c", "N:Cole;Cy;;;", "EMAIL:desk@x.org"});
  // Neither this file, which lacks the .vcf ending, nor the hidden one below is read.
  write_card("notes.txt", {"EMAIL:ignored@x.org"});
  write_card(".hidden.vcf", {"EMAIL:ignored@x.org"});

  // The pointer from import() is gone at the end of this statement, so op holds the operation for
  // the checks that follow.
  auto op = run(import()).shared_operation();
  EXPECT_FALSE(op->error());
  EXPECT_EQ(created(*op), (std::vector<std::tuple<std::string, std::string, std::string>>{
                              {"ann@work.org", "Ann Lee", "card-ann"},
                              {"ann@home.org", "Ann Lee", "card-ann"},
                              {"who@x.org", "", "nameless.vcf"},
                              {"desk@x.org", "Bea Brown", "card-b"},
                              {"desk@x.org", "Cy Cole", "card-c"},
                          }));
  EXPECT_EQ(rows(), (std::vector<ContactRow>{
                        {"ann@home.org", "Ann", "Lee", "Ann Lee", "card-ann", "Contacts", "ann@home.org_ann lee", 1, 0},
                        {"ann@work.org", "Ann", "Lee", "Ann Lee", "card-ann", "Contacts", "ann@work.org_ann lee", 1, 0},
                        {"desk@x.org", "Bea", "Brown", "Bea Brown", "card-b", "Contacts", "desk@x.org_bea brown", 1, 0},
                        {"desk@x.org", "Cy", "Cole", "Cy Cole", "card-c", "Contacts", "desk@x.org_cy cole", 1, 0},
                        {"who@x.org", "", "", "", "nameless.vcf", "Contacts", "who@x.org_", 1, 0},
                    }));
}

TEST_F(ContactImportTest, ASecondImportCreatesNothingAndSetsTheSourceAgain) {
  write_card("ann.vcf", {"UID:card-ann", "N:Lee;Ann;;;", "EMAIL:ann@x.org"});
  run(import(true));
  // Changes what another source would change, provider and address type, and the rank, to see
  // which of them the next import sets back.
  in_store([](Transaction& t, const Mailbox&) {
    for (const VLMContact& c : VLMContact::fetch(t, VLMContact::request())) {
      c.set_provider(std::string("me@gmail.com"));
      c.set_addressType(2);
      c.set_rank(4);
    }
  });
  auto again = run(import(true)).shared_operation();
  EXPECT_FALSE(again->error());
  // Tells an empty list from a missing one: an import that finds nothing new still has a contact
  // list as its result.
  ASSERT_TRUE(vlm_contact_list(again->result()));
  EXPECT_TRUE(vlm_contact_list(again->result())->empty());
  // Provider and address type are the book's again, while the rank of 4 is left alone.
  EXPECT_EQ(rows(), (std::vector<ContactRow>{{"ann@x.org", "Ann", "Lee", "Ann Lee", "card-ann", "Contacts", "ann@x.org_ann lee", 1, 4}}));
}

// A changed book imported again: a renamed person gets a row of the new name beside the old one,
// an address taken off the card keeps its row, a new address and a new card get rows, and a
// row the program made for the same pair becomes the book's without losing its rank; two cards
// with the same address and name give one row.
TEST_F(ContactImportTest, AChangedBookImportedAgainAddsItsNewPairsAndKeepsTheOldRows) {
  write_card("ann.vcf", {"UID:card-ann", "N:Lee;Ann;;;", "EMAIL:ann@x.org", "EMAIL:old@x.org"});
  write_card("bea.vcf", {"UID:card-bea", "N:Brown;Bea;;;", "EMAIL:bea@x.org"});
  run(import(true));
  in_store([](Transaction& t, const Mailbox&) {
    // Made with an empty identifier, which shows below whether a card's UID fills it in.
    VLMContact made = VLMContactUtility::insert_contacts("cy@x.org", "Cy", "", "", "App", 0, "", false, t);
    made.set_rank(3);
  });

  write_card("ann.vcf", {"UID:card-ann", "N:Lee;Ann;;;", "EMAIL:ann@x.org", "EMAIL:new@x.org"});
  write_card("bea.vcf", {"UID:card-bea", "N:Brown-Lee;Bea;;;", "EMAIL:bea@x.org"});
  write_card("cy-1.vcf", {"UID:card-cy", "N:;Cy;;;", "EMAIL:CY@x.org"});
  write_card("cy-2.vcf", {"UID:card-cy2", "N:;Cy;;;", "EMAIL:cy@x.org"});
  write_card("dan-1.vcf", {"UID:card-dan", "N:Dee;Dan;;;", "EMAIL:dan@x.org"});
  write_card("dan-2.vcf", {"UID:card-dan2", "N:Dee;Dan;;;", "EMAIL:dan@x.org"});
  auto again = run(import(true)).shared_operation();
  EXPECT_FALSE(again->error());
  EXPECT_EQ(created(*again), (std::vector<std::tuple<std::string, std::string, std::string>>{
                                 {"new@x.org", "Ann Lee", "card-ann"},
                                 {"bea@x.org", "Bea Brown-Lee", "card-bea"},
                                 {"dan@x.org", "Dan Dee", "card-dan"},
                             }));
  // Cy's row went from "App" and type 0 to "Contacts" and type 1 with its rank of 3 kept, but its
  // identifier stays empty although both cards have a UID.
  EXPECT_EQ(rows(), (std::vector<ContactRow>{
                        {"ann@x.org", "Ann", "Lee", "Ann Lee", "card-ann", "Contacts", "ann@x.org_ann lee", 1, 0},
                        {"bea@x.org", "Bea", "Brown", "Bea Brown", "card-bea", "Contacts", "bea@x.org_bea brown", 1, 0},
                        {"bea@x.org", "Bea", "Brown-Lee", "Bea Brown-Lee", "card-bea", "Contacts", "bea@x.org_bea brown-lee", 1, 0},
                        {"cy@x.org", "Cy", "", "Cy", "", "Contacts", "cy@x.org_cy", 1, 3},
                        {"dan@x.org", "Dan", "Dee", "Dan Dee", "card-dan", "Contacts", "dan@x.org_dan dee", 1, 0},
                        {"new@x.org", "Ann", "Lee", "Ann Lee", "card-ann", "Contacts", "new@x.org_ann lee", 1, 0},
                        {"old@x.org", "Ann", "Lee", "Ann Lee", "card-ann", "Contacts", "old@x.org_ann lee", 1, 0},
                    }));
}

// A book larger than the store writes in one statement: every person is stored with its own
// names, and the substring search of the suggestions finds each (the first, those around the
// statements' bounds and the last).
TEST_F(ContactImportTest, EveryPersonOfALargeBookIsStoredAndFoundByTheSuggestions) {
  constexpr int persons = 1030;
  for (int i = 0; i < persons; ++i) {
    const std::string n = std::to_string(i);
    // Mail, name and UID carry the same number, so a row that got a neighbour's values would show
    // in the checks below.
    write_card("p" + n + ".vcf", {"UID:card-" + n, "N:Family" + n + ";Given" + n + ";;;", "EMAIL:person" + n + "@x.org"});
  }
  auto op = run(import(true)).shared_operation();
  EXPECT_FALSE(op->error());
  EXPECT_EQ(created(*op).size(), static_cast<std::size_t>(persons));
  in_store([&](Transaction& t, const Mailbox&) {
    EXPECT_EQ(VLMContact::fetch(t, VLMContact::request()).size(), static_cast<std::size_t>(persons));
    for (int i : {0, 1, 1023, 1024, 1027, 1028, 1029}) {
      const std::string n = std::to_string(i);
      SCOPED_TRACE(n);
      const auto found = VLMContact::fetch(
          t, VLMContactQueryUtility::contact_clauses("person" + n + "@", 10, false).request(VLMContact::entity()));
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].fullName(), "Given" + n + " Family" + n);
      EXPECT_EQ(found[0].identifier(), "card-" + n);
      // Searches by name in lower case although the cards have capitals. The number stands in both
      // words and the space ends the first, so "given1 family1" does not match Given10 Family10.
      EXPECT_EQ(VLMContact::fetch(t, VLMContactQueryUtility::contact_clauses("given" + n + " family" + n, 10, false)
                                         .request(VLMContact::entity()))
                    .size(),
                1u);
    }
  });
}

TEST_F(ContactImportTest, TheStoredDateSkipsAnImportWithinTheHourUnlessForced) {
  write_card("ann.vcf", {"N:Lee;Ann;;;", "EMAIL:ann@x.org"});
  struct Case {
    std::string name;
    std::optional<std::chrono::seconds> age;  // of the stored date; nothing: a text that is no date
    bool force;
    bool imports;
  };
  // The limit lies between the first and the third case: at 3599 s the import is skipped, at 3600
  // s it runs. Forcing overrides even a date of this moment, and a text that is no date does not
  // hold an import back.
  const std::vector<Case> cases = {
      {"3599 s old", std::chrono::seconds(3599), false, false},
      {"just now", std::chrono::seconds(0), false, false},
      {"3600 s old", std::chrono::seconds(3600), false, true},
      {"forced", std::chrono::seconds(0), true, true},
      {"not a date", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    in_store([](Transaction& t, const Mailbox&) {
      // Without this the contact of an earlier case would still be there, and an import that did
      // run would create nothing and look like a skipped one.
      for (const VLMContact& contact : VLMContact::fetch(t, VLMContact::request())) t.delete_object(contact.object());
    });
    if (c.age) {
      defaults.set_date("import_contacts", clock_now - *c.age);
    } else {
      defaults.set_string("import_contacts", "yesterday");
    }
    // Taken after the date is set and before the run, to show that a skipped import leaves it as
    // it was.
    const std::optional<SystemClock::time_point> before = defaults.date_for_key("import_contacts");
    auto op = run(import(c.force)).shared_operation();
    EXPECT_FALSE(op->error()) << c.name;
    EXPECT_EQ(created(*op).size(), c.imports ? 1u : 0u) << c.name;
    EXPECT_EQ(rows().size(), c.imports ? 1u : 0u) << c.name;
    // An import that ran stores the time of its clock, not the time it found.
    EXPECT_EQ(defaults.date_for_key("import_contacts"), c.imports ? std::optional(clock_now) : before) << c.name;
  }

  // No date at all: it imports and writes one, for the standard defaults' file as well.
  defaults.remove("import_contacts");
  run(import());
  EXPECT_EQ(defaults.date_for_key("import_contacts"), clock_now);
  // A second object opened on the same file sees the date, so it was written out and not just kept
  // in memory.
  EXPECT_EQ(nova::UserDefaults(defaults.file()).date_for_key("import_contacts"), clock_now);
}

TEST_F(ContactImportTest, AnUnreadableBookAddsNothingButEndsWithoutErrorAndWritesTheDate) {
  // Two ways to be unreadable: a path that does not exist, and one that is a regular file instead
  // of a folder.
  const std::vector<std::filesystem::path> unreadable = {folder / "missing", folder / "a-file"};
  nova::test::write_file(unreadable[1], "not a folder");
  for (const std::filesystem::path& place : unreadable) {
    // Made anew in each round, so the text checked below comes from this round's import.
    nova::test::LogCapture logs;
    defaults.set_string(nova::address_book_folder_key, place.string());
    // The round before has stored a date of this same moment, which would make the import skip the
    // book.
    defaults.remove("import_contacts");
    auto op = run(import()).shared_operation();
    EXPECT_FALSE(op->error()) << place;
    ASSERT_TRUE(vlm_contact_list(op->result())) << place;
    EXPECT_TRUE(vlm_contact_list(op->result())->empty());
    EXPECT_EQ(defaults.date_for_key("import_contacts"), clock_now);
    // The log is where the failure shows, as the operation itself ends without an error and with
    // an empty list.
    EXPECT_THAT(logs.text(), HasSubstr("enumerateContacts address book not readable: " + place.string()));
  }
  EXPECT_TRUE(rows().empty());
}

TEST_F(ContactImportTest, AFailedTransactionEndsTheImportWithItsErrorAfterWritingTheDate) {
  write_card("ann.vcf", {"N:Lee;Ann;;;", "EMAIL:ann@x.org"});
  nova::data::Stack::set_default_stack(nullptr);  // the import's transaction cannot run
  auto op = run(import()).shared_operation();
  // Put back before the first ASSERT, which could leave the case early, and before rows(), which
  // needs the store.
  nova::data::Stack::set_default_stack(stack);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(data_error::missing_transaction)) << op->error()->text();
  // The date is there although nothing was stored, so an unforced import within the next hour
  // would be skipped.
  EXPECT_EQ(defaults.date_for_key("import_contacts"), clock_now);
  EXPECT_TRUE(rows().empty());
}

// Adds contacts that do not come from the book, so a case can tell whether the old rows were
// cleared or left alone.
class ContactReimportTest : public ContactImportTest {
 protected:
  // Two ranked contacts the program made, and a card in the folder.
  void SetUp() override {
    ContactImportTest::SetUp();
    in_store([](Transaction& t, const Mailbox& mailbox) {
      VLMMessage m = message(t, mailbox, address(t, "bob@x.org", "Bob"));
      m.set_to({address(t, "cy@x.org", "Cy")});
      // The two rankings together leave Bob, the sender, with 5 and Cy, the recipient, with 10.
      VLMContactUtility::rank_message(m, contact_rank::rank_sent, t);
      VLMContactUtility::rank_message(m, contact_rank::rank_star, t);
    });
    write_card("ann.vcf", {"UID:card-ann", "N:Lee;Ann;;;", "EMAIL:ann@x.org"});
    ranked = {{"bob@x.org", "Bob", "", "Bob", "", "App", "bob@x.org_bob", 0, 5},
              {"cy@x.org", "Cy", "", "Cy", "", "App", "cy@x.org_cy", 0, 10}};
    // Checks the set-up itself, since a case below compares against these rows to show that
    // nothing was deleted.
    ASSERT_EQ(rows(), ranked);
  }

  std::shared_ptr<VLMContactDeleteImportOperation> reimport() {
    // No clock is set here, unlike in import(), so the cases check that a date is stored and not
    // which one.
    auto op = std::make_shared<VLMContactDeleteImportOperation>();
    op->defaults = &defaults;
    return op;
  }

  std::vector<ContactRow> ranked;
};

TEST_F(ContactReimportTest, WithoutAccessItFailsAndDeletesNothing) {
  const std::filesystem::path missing = folder / "missing";
  defaults.set_string(nova::address_book_folder_key, missing.string());
  auto op = reimport();
  run(op);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->localized_description(), "address book not readable: " + missing.string());
  // The book is checked before anything is deleted: an unreadable one would otherwise cost the old
  // contacts without bringing new ones.
  EXPECT_EQ(rows(), ranked);
  // A plain import writes its date even when the book is unreadable; this operation stops before
  // that point.
  EXPECT_FALSE(defaults.date_for_key("import_contacts"));
}

TEST_F(ContactReimportTest, WithAccessItClearsThenImports) {
  auto op = reimport();
  run(op);
  EXPECT_FALSE(op->error());
  // Both ranked rows are gone and their ranks with them; what remains comes from the card.
  EXPECT_EQ(rows(), (std::vector<ContactRow>{{"ann@x.org", "Ann", "Lee", "Ann Lee", "card-ann", "Contacts", "ann@x.org_ann lee", 1, 0}}));
  EXPECT_TRUE(defaults.date_for_key("import_contacts"));
  // Its result holds the count of deleted rows before the contacts, so it is no contact list.
  EXPECT_EQ(op->result().list()->front().as<std::int64_t>(), 2);
  // Set inside the callback, because the checks in there would go unnoticed if it were not called.
  bool called = false;
  VLMContactManager::deliver_contacts(op.get(), [&](std::optional<VLMContactShadowList> contacts, std::optional<VLMError> error) {
    called = true;
    EXPECT_FALSE(contacts);
    EXPECT_FALSE(error);
  });
  EXPECT_TRUE(called);
}

TEST(ContactManager, DeliversTheContactsAndTheErrorOfAFinishedOperation) {
  auto op = std::make_shared<VLMBaseOperation>();
  auto contact = std::make_shared<VLMContactShadow>();
  contact->mail = "ann@x.org";
  // Finished by hand with a list and an error at once, to show that the one does not hold back the
  // other.
  op->finish_operation(VLMValueList{contact}, VLMError(data_error::missing_message), true);
  std::vector<std::string> delivered;
  VLMContactManager::deliver_contacts(op.get(), [&](std::optional<VLMContactShadowList> contacts, std::optional<VLMError> error) {
    // An ASSERT in a lambda leaves just the lambda, so the mails are collected and compared
    // outside.
    ASSERT_TRUE(contacts);
    for (const auto& c : *contacts) delivered.push_back(*c->mail);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(data_error::missing_message));
  });
  EXPECT_EQ(delivered, std::vector<std::string>{"ann@x.org"});

  int calls = 0;
  // Without an operation the callback still runs, once, with neither contacts nor error, so a
  // caller waiting for an answer gets one.
  VLMContactManager::deliver_contacts(nullptr, [&](std::optional<VLMContactShadowList> contacts, std::optional<VLMError> error) {
    ++calls;
    EXPECT_FALSE(contacts);
    EXPECT_FALSE(error);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(&VLMContactManager::shared(), &VLMContactManager::shared());
  // With a limit of one, operations on this queue run one after another and do not overlap.
  EXPECT_EQ(VLMContactManager::shared().contact_queue.max_concurrent_operation_count(), 1);
}

}  // namespace
