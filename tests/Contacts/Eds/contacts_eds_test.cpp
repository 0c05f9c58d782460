/*
 * Runs the import, the avatar lookup and the adding of a person against a real Evolution Data
 * Server book. Data goes both ways: a case puts persons into the book through eds and checks the
 * store rows an operation makes from them, or lets an operation write and reads the book back. The
 * set-up has to drop the folder setting and empty the book first, since the expected rows and
 * counts leave no room for other persons.
 */
#include "Contacts/Avatars/Sources/VLMIconContactOperation.h"
#include "Contacts/Avatars/VLMIconFetch.h"
#include "Contacts/ContactsFixture.h"
#include "Contacts/Import/VLMContactAppleAddOperation.h"
#include "Contacts/Import/VLMContactImportOperation.h"
#include "Core/Caches/VLMImage.h"
#include "support/EdsTestBook.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using nova::test::EdsPerson;

// A 3×2 picture of one colour, as PNG bytes.
std::string png_bytes(std::array<std::uint8_t, 4> rgba) {
  VLMImage image;
  image.width = 3;
  image.height = 2;
  // Six passes for 3 × 2 pixels, four bytes each, so pixels ends up with 24 bytes.
  for (int i = 0; i < 6; ++i) image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  const std::vector<std::uint8_t> data = *image.png_data();
  return std::string(data.begin(), data.end());
}

// The store and import of the contacts tests, with the address book the program picks by itself
// (no vCard folder set), which in this session is Evolution Data Server, emptied before each case.
class EdsContactsTest : public ContactsFixture {
 protected:
  void SetUp() override {
    ContactsFixture::SetUp();
    // Comes after the base set-up, so a folder stored there is dropped again; with the key absent
    // the program picks the book itself.
    defaults.remove(nova::address_book_folder_key);
    eds.clear();
  }

  // Callers read the error and the result right after the call, so this relies on run coming back
  // with the operation finished.
  std::shared_ptr<VLMContactImportOperation> import(bool force) {
    auto op = std::make_shared<VLMContactImportOperation>();
    op->force = force;
    op->defaults = &defaults;
    run(op);
    return op;
  }

  nova::test::EdsTestBook eds;
};

TEST_F(EdsContactsTest, APersonWithTwoAddressesAndAPhotoGivesTwoContactsAndTheAvatar) {
  // PNG is lossless and the colour is opaque, so the same four bytes can be expected back from the
  // avatar below.
  const std::string photo = png_bytes({200, 30, 40, 255});
  const std::vector<std::string> uids = eds.add({
      {"Ann", "Lee", "Ann Lee", {" Ann.Lee@Example.ORG ", "not an address", "ann@home.example"}, photo},
      {"", "", "", {"nameless@example.org"}, ""},
  });
  ASSERT_EQ(uids.size(), 2u);

  auto op = import(true);
  EXPECT_FALSE(op->error());
  EXPECT_THAT(rows(), UnorderedElementsAre(
                          ContactRow{"ann.lee@example.org", "Ann", "Lee", "Ann Lee", uids[0], "Contacts",
                                     "ann.lee@example.org_ann lee", 1, 0},
                          ContactRow{"ann@home.example", "Ann", "Lee", "Ann Lee", uids[0], "Contacts",
                                     "ann@home.example_ann lee", 1, 0},
                          ContactRow{"nameless@example.org", "", "", "", uids[1], "Contacts", "nameless@example.org_", 1, 0}));

  // The avatar source as the fetch pipeline makes it: no book of its own, so the program's choice.
  struct Case {
    const char* mail;
    bool picture;
  };
  // Either of Ann's addresses must lead to her photo. A person without a photo and an address that
  // is not in the book end alike: no error, and an outcome without an image.
  for (const Case& c : {Case{"ann.lee@example.org", true}, Case{"ann@home.example", true},
                        Case{"nameless@example.org", false}, Case{"nobody@example.org", false}}) {
    SCOPED_TRACE(c.mail);
    auto avatar = std::make_shared<VLMIconContactOperation>();
    avatar->mail = c.mail;
    run(avatar);
    ASSERT_FALSE(avatar->error()) << avatar->error()->text();
    VLMIconFetchPtr outcome = avatar->result().as<VLMIconFetchPtr>().value_or(nullptr);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(static_cast<bool>(outcome->image), c.picture);
    if (!c.picture) continue;
    EXPECT_EQ(outcome->image->width, 3);
    EXPECT_EQ(outcome->image->height, 2);
    EXPECT_THAT(std::vector<std::uint8_t>(outcome->image->pixels.begin(), outcome->image->pixels.begin() + 4),
                ElementsAre(200, 30, 40, 255));
  }
}

TEST_F(EdsContactsTest, AddingAnAddressPutsThePersonIntoTheDefaultBook) {
  auto add = std::make_shared<VLMContactAppleAddOperation>();
  add->contact_name = "Ann Lee";
  add->contact_mail = "ann@x.org";
  add->defaults = &defaults;
  run(add);
  ASSERT_FALSE(add->error()) << add->error()->text();

  const std::vector<EdsPerson> persons = eds.read_all();
  ASSERT_EQ(persons.size(), 1u);
  // The name is not split: the whole of it becomes the family name, and the given name stays
  // empty.
  EXPECT_EQ(persons[0].family_name, "Ann Lee");
  EXPECT_EQ(persons[0].given_name, "");
  EXPECT_EQ(persons[0].full_name, "Ann Lee");
  EXPECT_THAT(persons[0].emails, ElementsAre("ann@x.org"));
  EXPECT_FALSE(persons[0].uid.empty());

  // And the next import reads it back as a contact of the system book.
  import(true);
  EXPECT_THAT(rows(), ElementsAre(ContactRow{"ann@x.org", "", "Ann Lee", "Ann Lee", persons[0].uid, "Contacts",
                                             "ann@x.org_ann lee", 1, 0}));
}

TEST_F(EdsContactsTest, TheStartUpImportReadsFiveThousandContacts) {
  std::vector<EdsPerson> persons;
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    persons.push_back({"Given" + n, "Family" + n, "", {"person" + n + "@example.org"}, ""});
  }
  eds.add(persons);

  auto op = import(false);  // as the start-up runs it: not forced, no date stored yet
  EXPECT_FALSE(op->error());
  const std::vector<ContactRow> all = rows();
  ASSERT_EQ(all.size(), 5000u);
  EXPECT_EQ(vlm_contact_list(op->result()).value_or(VLMContactShadowList{}).size(), 5000u);
  // The mails are unique, so this finds the one row of person 4321, wherever it stands in the
  // list.
  const auto person = std::find_if(all.begin(), all.end(), [](const ContactRow& r) { return r.mail == "person4321@example.org"; });
  ASSERT_NE(person, all.end());
  // The persons were added with an empty full name, so this one is put together from the given and
  // family names.
  EXPECT_EQ(person->full_name, "Given4321 Family4321");
}

}  // namespace
