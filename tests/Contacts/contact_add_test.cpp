/*
 * Adds persons to an address book kept as a folder of vCard files, and checks the outcome both as
 * raw card text and through an import that reads the cards back. A case calls add, which runs the
 * operation to its end, then looks at the files with card_files and lines_of or at the store rows.
 * The failing cases check the error and, where a mail or name is missing, that no card was
 * written.
 */
#include "Contacts/Import/VLMContactAppleAddOperation.h"
#include "Contacts/Import/VLMContactImportOperation.h"
#include "ContactsFixture.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;

class ContactAddTest : public ContactsFixture {
 protected:
  // Name and mail are optional so that a case can leave one unset, which is not the same as
  // passing an empty text.
  std::shared_ptr<VLMContactAppleAddOperation> add(std::optional<std::string> name, std::optional<std::string> mail) {
    auto op = std::make_shared<VLMContactAppleAddOperation>();
    op->contact_name = std::move(name);
    op->contact_mail = std::move(mail);
    op->defaults = &defaults;
    run(op);
    return op;
  }

  std::vector<fs::path> card_files() {
    std::vector<fs::path> files;
    // A folder that does not exist counts as one without cards; the iterator would throw on it.
    // The order of the files is unspecified, so the cases compare counts or keep a path from when
    // there was one file.
    if (!fs::exists(cards)) return files;
    for (const auto& entry : fs::directory_iterator(cards)) files.push_back(entry.path());
    return files;
  }

  // The lines of a card file, unfolded.
  static std::vector<std::string> lines_of(const fs::path& file) {
    std::string text = nova::test::read_file(file);
    for (size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 2) {
      end = text.find("\r\n", start);
      // A last line without a line break ends with the text; start then passes the size and the
      // loop stops.
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
};

TEST_F(ContactAddTest, APersonIsOneNewCardWithTheWholeNameAsFamilyNameAndOneMail) {
  // With the folder gone the operation has to make it, which lets the check of its mode below see
  // the mode the program chose.
  fs::remove_all(cards);
  auto op = add("Ann Lee", "ann@x.org");
  // The streamed text is evaluated only if the check fails, so the error is not dereferenced when
  // there is none.
  EXPECT_FALSE(op->error()) << op->error()->text();
  EXPECT_EQ(nova::test::mode_of(cards), 0700u);

  const std::vector<fs::path> files = card_files();
  ASSERT_EQ(files.size(), 1u);
  const std::string uuid = files[0].stem().string();
  EXPECT_THAT(uuid, ::testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
  EXPECT_EQ(files[0].extension(), ".vcf");
  EXPECT_EQ(nova::test::mode_of(files[0]), 0600u);
  const std::vector<std::string> lines = lines_of(files[0]);
  EXPECT_THAT(lines, ::testing::Contains("N:Ann Lee;;;;"));
  EXPECT_THAT(lines, ::testing::Contains("UID:" + uuid));
  // Counts by prefix, so that an EMAIL line with parameters would be counted too.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("EMAIL", 0) == 0; }), 1);
  EXPECT_THAT(lines, ::testing::Contains("EMAIL:ann@x.org"));

  // A second person is a second file; the first stays as it was.
  const std::string first = nova::test::read_file(files[0]);
  add("Ann Lee", "ann@x.org");
  EXPECT_EQ(card_files().size(), 2u);
  EXPECT_EQ(nova::test::read_file(files[0]), first);
}

TEST_F(ContactAddTest, NamesWithSeparatorsOrLineBreaksReadBackUnchanged) {
  // Semicolon, comma, backslash and line break have a meaning of their own in a card value and
  // must be escaped on writing and restored on reading; the last name adds a colon and letters
  // outside ASCII.
  const std::vector<std::string> names = {"Lee; Ann", "Ann\nLee", "Lee, Ann \\ Co.", "Zoë:Ünal"};
  for (size_t i = 0; i < names.size(); ++i) {
    auto op = add(names[i], "p" + std::to_string(i) + "@x.org");
    EXPECT_FALSE(op->error()) << names[i];
  }
  auto import = std::make_shared<VLMContactImportOperation>();
  import->force = true;
  import->defaults = &defaults;
  run(import);
  std::vector<std::pair<std::string, std::string>> read_back;
  for (const ContactRow& row : rows()) read_back.emplace_back(row.mail, row.last_name);
  // Compared in sequence: p0 to p3 give the rows in the order of the names.
  EXPECT_EQ(read_back, (std::vector<std::pair<std::string, std::string>>{
                           {"p0@x.org", names[0]}, {"p1@x.org", names[1]}, {"p2@x.org", names[2]}, {"p3@x.org", names[3]}}));
  for (const ContactRow& row : rows()) {
    EXPECT_EQ(row.first_name, "");
    EXPECT_EQ(row.identifier.size(), 36u);  // the card's UID
  }
}

TEST_F(ContactAddTest, AMissingMailOrNameFailsWithMissingEmailAndWritesNothing) {
  for (auto [name, mail] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
           {std::nullopt, "ann@x.org"}, {"Ann Lee", std::nullopt}, {std::nullopt, std::nullopt}}) {
    auto op = add(name, mail);
    ASSERT_TRUE(op->error());
    // A missing name is reported with the same error as a missing mail.
    EXPECT_TRUE(op->error()->is(data_error::missing_email)) << op->error()->text();
  }
  EXPECT_TRUE(card_files().empty());
}

TEST_F(ContactAddTest, AFolderThatCannotBeMadeFailsWithTheAddressBooksError) {
  // The parent of this path is a regular file, so no folder can be made below it.
  const fs::path blocked = folder / "a-file" / "contacts";
  nova::test::write_file(folder / "a-file", "not a folder");
  defaults.set_string(nova::address_book_folder_key, blocked.string());
  auto op = add("Ann Lee", "ann@x.org");
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->domain(), "address_book");
  EXPECT_THAT(op->error()->localized_description(), ::testing::HasSubstr("cannot add to the address book " + blocked.string()));
}

}  // namespace
