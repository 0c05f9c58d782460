#include "Platform/System/AddressBook/VCardFolderAddressBook.h"
#include "Platform/System/UserDefaults.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(AddressBook, WithoutTheDesktopBookTheFolderComesFromTheSettingElseTheDataHome) {
  nova::test::ScratchFolder scratch;
  nova::test::ScopedEnvironment env;
  env.set("XDG_DATA_HOME", (scratch / "data").string());
  // No session bus, so no Evolution Data Server to prefer.
  env.unset("DBUS_SESSION_BUS_ADDRESS");
  env.set("XDG_RUNTIME_DIR", (scratch / "runtime").string());
  nova::UserDefaults defaults(scratch / "defaults.ini");
  auto folder_of = [&] { return dynamic_cast<nova::VCardFolderAddressBook&>(*nova::address_book(defaults)).folder(); };
  EXPECT_EQ(folder_of(), scratch / "data" / "contacts");
  defaults.set_string(nova::address_book_folder_key, "");
  EXPECT_EQ(folder_of(), scratch / "data" / "contacts");
  defaults.set_string(nova::address_book_folder_key, (scratch / "cards").string());
  EXPECT_EQ(folder_of(), scratch / "cards");
}

TEST(AddressBook, OnlyAFolderThatExistsIsAuthorisedAndReadable) {
  nova::test::ScratchFolder scratch;
  nova::test::write_file(scratch / "a-file", "x");
  fs::create_directories(scratch / "cards");
  struct Case {
    fs::path folder;
    nova::AddressBookAccess access;
  };
  for (const Case& c : {Case{scratch / "missing", nova::AddressBookAccess::denied},
                        Case{scratch / "a-file", nova::AddressBookAccess::denied},
                        Case{scratch / "cards", nova::AddressBookAccess::authorized}}) {
    nova::VCardFolderAddressBook book(c.folder);
    EXPECT_EQ(book.access_status(), c.access) << c.folder;
    int persons = 0;
    auto read = [&] { book.enumerate_persons([&](const nova::AddressBookPerson&) { ++persons; }); };
    if (c.access == nova::AddressBookAccess::denied) {
      EXPECT_THROW(read(), nova::AddressBookError) << c.folder;
    } else {
      EXPECT_NO_THROW(read());
    }
    EXPECT_EQ(persons, 0);
  }
}

TEST(AddressBook, CardsAreReadInNameOrderWithTheirMailsInOrder) {
  nova::test::ScratchFolder scratch;
  const fs::path cards = scratch / "cards";
  nova::test::write_file(cards / "b.VCF", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brown;Bea;;;\r\nEMAIL:b1@x.org\r\nTEL:1\r\nemail;type=home:b2@x.org\r\nEND:VCARD\r\n");
  nova::test::write_file(cards / "a.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:uid-a\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Ann\r\nEND:VCARD\r\n");
  nova::test::write_file(cards / "c.txt", "BEGIN:VCARD\r\nEMAIL:c@x.org\r\nEND:VCARD\r\n");
  nova::test::write_file(cards / ".d.vcf.TMP1", "BEGIN:VCARD\r\nEMAIL:d@x.org\r\nEND:VCARD\r\n");
  fs::create_directories(cards / "e.vcf");
  std::vector<nova::AddressBookPerson> persons;
  nova::VCardFolderAddressBook(cards).enumerate_persons([&](const nova::AddressBookPerson& p) { persons.push_back(p); });
  ASSERT_EQ(persons.size(), 2u);
  EXPECT_EQ(persons[0].identifier, "uid-a");
  EXPECT_EQ(persons[0].family_name, "Müller");
  EXPECT_EQ(persons[0].given_name, "Ann");
  EXPECT_TRUE(persons[0].emails.empty());
  EXPECT_EQ(persons[1].identifier, "b.VCF");
  EXPECT_EQ(persons[1].family_name, "Brown");
  EXPECT_EQ(persons[1].emails, (std::vector<std::string>{"b1@x.org", "b2@x.org"}));
}

TEST(UserDefaultsDates, ADateKeepsItsMicrosecondsAndAnythingElseIsNoDate) {
  nova::test::ScratchFolder scratch;
  using Date = nova::UserDefaults::Date;
  const Date date = Date(std::chrono::microseconds(1'750'000'123'456'789LL));
  const Date early = Date(std::chrono::microseconds(-1'500'001LL));  // before 1970
  {
    nova::UserDefaults defaults(scratch / "defaults.ini");
    defaults.set_date("when", date);
    defaults.set_date("early", early);
    defaults.set_string("text", "yesterday");
    defaults.set_double("number", 1750000000.0);
    EXPECT_EQ(defaults.string_for_key("when"), "2025-06-15T15:08:43.456789Z");
    ASSERT_TRUE(defaults.synchronize());
  }
  nova::UserDefaults reread(scratch / "defaults.ini");
  EXPECT_EQ(reread.date_for_key("when"), date);
  EXPECT_EQ(reread.date_for_key("early"), early);
  EXPECT_FALSE(reread.date_for_key("text"));
  EXPECT_FALSE(reread.date_for_key("number"));
  EXPECT_FALSE(reread.date_for_key("missing"));
}

}  // namespace
