#include "AvatarFixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using IconFolderSafetyTest = AvatarFixture;
using type = icon_module_type;

// Senders whose texts would name paths outside the icon folder if files were named by them.
TEST_F(IconFolderSafetyTest, SendersTextsNeverLeaveTheIconFolder) {
  const std::string long_name(300, 'n');
  struct Sender {
    std::string mail, name;
  };
  const Sender senders[] = {
      {"x@../../e", ""},
      {"a/b@c.d", ""},
      {"z@y.org", "../../n"},
      {"z@y.org", "/etc/passwd"},
      {"l@" + std::string(300, 'd') + ".org", long_name},
  };
  const SourceScript answers[] = {
      picture(plain_image(32, 32)),
      picture(plain_image(32, 32), "../../../acct"),
      picture(plain_image(32, 32)),
  };
  for (const Sender& s : senders) {
    SCOPED_TRACE(s.mail + " " + s.name.substr(0, 20));
    // Initials, plain and monochrome.
    ASSERT_TRUE(lookup(s.mail, s.name));
    ASSERT_TRUE(lookup(s.mail, s.name, true));
    // A saved picture from each source, the domain icon named by the sender's domain.
    const type order[] = {type::icon_contacts, type::icon_gmail, type::icon_gravatar, type::icon_storage};
    for (std::size_t i = 0; i < 4; ++i) {
      sources->scripts.clear();
      SourceScript script = i < 3 ? answers[i] : picture(plain_image(32, 32));
      if (order[i] == type::icon_storage) script.domain = VLMIconManager::mail_domain(s.mail);
      sources->scripts[order[i]] = script;
      auto op = fetch(s.mail);
      ASSERT_FALSE(op->error());
      ASSERT_TRUE(op->result().as<VLMSaveIconData>());
      EXPECT_TRUE(op->result().as<VLMSaveIconData>()->saved) << raw_value(order[i]);
      // And read back by the lookup.
      VLMGetIconResultPtr found = lookup(s.mail, s.name);
      ASSERT_TRUE(found);
      EXPECT_TRUE(found->ir_image) << raw_value(order[i]);
    }
  }

  // Walk everything below the folder that holds the icon folder.
  const std::regex file_name("[0-9a-f]{64}(_bw)?\\.png");
  const std::regex account_folder("[0-9a-f]{64}");
  const std::set<std::string> source_folders = {"Contact", "Gravatar", "Gmail", "Storage", "Person"};
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path() / "home")) {
    const std::filesystem::path relative = entry.path().lexically_relative(icons);
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      if (relative == "." || relative.string().starts_with("..")) continue;  // Icons and the folders above it
      const std::filesystem::path parent = relative.parent_path();
      if (parent.empty()) {
        EXPECT_TRUE(source_folders.count(name)) << entry.path();
      } else {
        EXPECT_EQ(parent, "Gmail") << entry.path();
        EXPECT_TRUE(std::regex_match(name, account_folder)) << entry.path();
      }
      continue;
    }
    ++files;
    EXPECT_FALSE(relative.string().starts_with("..")) << "outside the icon folder: " << entry.path();
    EXPECT_TRUE(std::regex_match(name, file_name)) << entry.path();
  }
  EXPECT_GT(files, 20);
}

}  // namespace
