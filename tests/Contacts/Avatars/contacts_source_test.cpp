#include "AvatarFixture.h"
#include "Contacts/Avatars/Sources/VLMIconContactOperation.h"
#include "Platform/System/AddressBook/VCardFolderAddressBook.h"

#include <glib.h>

#include <gtest/gtest.h>

namespace {

using type = icon_module_type;

std::string png_bytes(std::array<std::uint8_t, 4> rgba) {
  const std::vector<std::uint8_t> data = *plain_image(40, 40, rgba)->png_data();
  return std::string(data.begin(), data.end());
}

std::string base64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

const std::array<std::uint8_t, 4> red = {200, 30, 40, 255};
const std::array<std::uint8_t, 4> blue = {20, 40, 220, 255};

// An address book that answers what the test wrote into it.
class ScriptedAddressBook : public nova::AddressBook {
 public:
  nova::AddressBookAccess access = nova::AddressBookAccess::authorized;
  std::vector<nova::AddressBookPicturePerson> persons;
  bool fails = false;
  mutable std::vector<std::string> asked;

  nova::AddressBookAccess access_status() const override { return access; }
  void enumerate_persons(const std::function<void(const nova::AddressBookPerson&)>&) const override {}
  std::vector<nova::AddressBookPicturePerson> persons_matching_email(const std::string& email) const override {
    asked.push_back(email);
    if (fails) throw nova::AddressBookError(5, "the book broke");
    return persons;
  }
  std::string add_person(const std::string&, const std::string&) override { return {}; }
  std::string location() const override { return "scripted"; }
};

// The scripted sources with the real Contacts source over a given book.
class SourcesWithContacts : public ScriptedIconSources {
 public:
  std::shared_ptr<const nova::AddressBook> book;
  VLMOperationPtr contact_source(const std::string& mail) const override {
    ScriptedIconSources::contact_source(mail);  // notes nothing: only a body that runs is noted
    auto op = std::make_shared<VLMIconContactOperation>();
    op->mail = mail;
    op->address_book = book;
    return op;
  }
};

class ContactsSourceTest : public AvatarFixture {
 protected:
  std::shared_ptr<VLMIconContactOperation> run(const std::string& mail, std::shared_ptr<const nova::AddressBook> book) {
    auto op = std::make_shared<VLMIconContactOperation>();
    op->mail = mail;
    op->address_book = std::move(book);
    run_to_end(queue, op);
    return op;
  }
  static VLMIconFetchPtr outcome_of(const VLMBaseOperation& op) {
    return op.result().as<VLMIconFetchPtr>().value_or(nullptr);
  }
  void write_card(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(cards);
    nova::test::write_file(cards / name, text);
  }
  std::filesystem::path cards = folder.path() / "contacts";
};

TEST_F(ContactsSourceTest, AVCardPersonWithAPhotoGivesItInlineOrAsADataUri) {
  write_card("1-other.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:other\r\nFN:Other\r\nEMAIL:other@example.org\r\n"
                            "PHOTO;ENCODING=b;TYPE=PNG:" + base64(png_bytes(blue)) + "\r\nEND:VCARD\r\n");
  write_card("2-ann.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann\r\nEMAIL;TYPE=work:Ann@Example.ORG\r\n"
                          "PHOTO;ENCODING=b;TYPE=PNG:" + base64(png_bytes(red)) + "\r\nEND:VCARD\r\n");
  write_card("3-cy.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:cy\r\nFN:Cy\r\nEMAIL:cy@example.org\r\n"
                         "PHOTO:data:image/png;base64," + base64(png_bytes(blue)) + "\r\nEND:VCARD\r\n");
  write_card("4-dee.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:dee\r\nFN:Dee\r\nEMAIL:dee@example.org\r\n"
                          "PHOTO:https://photos.example.org/dee.png\r\nEND:VCARD\r\n");
  auto book = std::make_shared<nova::VCardFolderAddressBook>(cards);

  struct Case {
    const char* mail;
    std::optional<std::array<std::uint8_t, 4>> colour;
  };
  const Case cases[] = {
      {" Ann@example.org ", red},   // trimmed and compared without case
      {"cy@example.org", blue},     // vCard 4 data URI
      {"dee@example.org", std::nullopt},  // a link is not followed
      {"nobody@example.org", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mail);
    auto op = run(c.mail, book);
    EXPECT_FALSE(op->error());
    VLMIconFetchPtr outcome = outcome_of(*op);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->mail, c.mail);  // as handed in
    EXPECT_EQ(outcome->icon_type, type::icon_contacts);
    EXPECT_TRUE(outcome->valid);
    ASSERT_EQ(static_cast<bool>(outcome->image), c.colour.has_value());
    if (c.colour) EXPECT_EQ(pixel_at(*outcome->image, 0, 0), *c.colour);
  }
}

TEST_F(ContactsSourceTest, TheFirstMatchesPictureWinsAndAThumbnailStandsInForABadImage) {
  struct Case {
    const char* what;
    std::vector<nova::AddressBookPicturePerson> persons;
    std::optional<std::array<std::uint8_t, 4>> colour;
  };
  const Case cases[] = {
      {"thumbnail of the first before image of the second",
       {{"a", "", png_bytes(red)}, {"b", png_bytes(blue), ""}}, red},
      {"undecodable image, decodable thumbnail", {{"a", "not a picture", png_bytes(blue)}}, blue},
      {"image before thumbnail", {{"a", png_bytes(red), png_bytes(blue)}}, red},
      {"nothing decodes", {{"a", "<svg/>", "GIF89a"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = std::make_shared<ScriptedAddressBook>();
    book->persons = c.persons;
    VLMIconFetchPtr outcome = outcome_of(*run("Ann@Example.org", book));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(book->asked, std::vector<std::string>{"ann@example.org"});
    ASSERT_EQ(static_cast<bool>(outcome->image), c.colour.has_value());
    if (c.colour) EXPECT_EQ(pixel_at(*outcome->image, 0, 0), *c.colour);
  }
}

TEST_F(ContactsSourceTest, AnUnreadableBookGivesNoOutcomeAndTheGmailSourceIsAskedNext) {
  auto denied = std::make_shared<ScriptedAddressBook>();
  denied->access = nova::AddressBookAccess::denied;
  auto broken = std::make_shared<ScriptedAddressBook>();
  broken->fails = true;
  auto missing = std::make_shared<nova::VCardFolderAddressBook>(folder.path() / "no-such-folder");

  auto op = run("ann@example.org", missing);
  EXPECT_FALSE(outcome_of(*op));
  ASSERT_TRUE(op->error());
  EXPECT_EQ(*op->error(), VLMError(icon_error::contacts_not_authorized));
  EXPECT_TRUE(run("ann@example.org", denied)->error());
  op = run("ann@example.org", broken);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->domain(), "address_book");
  EXPECT_TRUE(denied->asked.empty());  // access is never asked for, nor the book read

  auto with_contacts = std::make_shared<SourcesWithContacts>();
  with_contacts->book = missing;
  with_contacts->scripts[type::icon_gmail] = picture(plain_image(32, 32), "me@gmail.com");
  sources = with_contacts;
  put_record("ann@example.org", {0, 0, 0, 0, 0});
  auto fetched = fetch("ann@example.org");
  EXPECT_EQ(with_contacts->asked(), std::vector<type>{type::icon_gmail});
  EXPECT_EQ(record("ann@example.org"), (IconRow{2, 0, 1, 0, 0}));
}

}  // namespace
