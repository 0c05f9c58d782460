#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Utilities/VLMSha256.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(IconPaths, MailDomainNeedsExactlyOneAtSign) {
  struct Case {
    const char* mail;
    std::optional<std::string> domain, parent;
  };
  const Case cases[] = {
      {"x@b.c", "b.c", std::nullopt},  // two labels: no parent
      {"x@a.b.c", "a.b.c", "b.c"},
      {"x@a.b.c.d", "a.b.c.d", "c.d"},
      {"x@", "", std::nullopt},
      {"x@y@b.c", std::nullopt, std::nullopt},
      {"no-at-sign", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VLMIconManager::mail_domain(c.mail), c.domain) << c.mail;
    EXPECT_EQ(VLMIconManager::parent_domain(c.mail), c.parent) << c.mail;
  }
}

TEST(IconPaths, FilesLieInTheSourcesFolderNamedByTheHashOfTheirKey) {
  const std::filesystem::path icons = "/data/Icons";
  const std::string mail_hash = sha256_hex("ann@mail.example.org");
  struct Case {
    icon_module_type type;
    std::optional<std::string> gmail_mail, domain;
    bool bw;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {icon_module_type::icon_contacts, std::nullopt, std::nullopt, false, icons / "Contact" / (mail_hash + ".png")},
      {icon_module_type::icon_gravatar, std::nullopt, std::nullopt, true, icons / "Gravatar" / (mail_hash + "_bw.png")},
      {icon_module_type::icon_gmail, "me@gmail.com", std::nullopt, false,
       icons / "Gmail" / sha256_hex("me@gmail.com") / (mail_hash + ".png")},
      // A Gmail outcome without account has no account folder.
      {icon_module_type::icon_gmail, std::nullopt, std::nullopt, false, icons / "Gmail" / (mail_hash + ".png")},
      {icon_module_type::icon_storage, std::nullopt, "example.org", false,
       icons / "Storage" / (sha256_hex("example.org") + ".png")},
      {icon_module_type::icon_storage, std::nullopt, std::nullopt, false, icons / "Storage" / (mail_hash + ".png")},
      // Only the storage source is named by its domain.
      {icon_module_type::icon_contacts, "me@gmail.com", "example.org", false, icons / "Contact" / (mail_hash + ".png")},
  };
  for (const Case& c : cases) {
    VLMIconFetch fetch;
    fetch.mail = "ann@mail.example.org";
    fetch.icon_type = c.type;
    fetch.gmail_mail = c.gmail_mail;
    fetch.domain = c.domain;
    EXPECT_EQ(VLMIconManager::icon_file_path(icons, "png", fetch, c.bw), c.expected) << raw_value(c.type);
  }
  VLMIconFetch without_mail;
  without_mail.domain = "example.org";
  without_mail.icon_type = icon_module_type::icon_storage;
  EXPECT_EQ(VLMIconManager::icon_file_path(icons, "png", without_mail, false), std::nullopt);
}

TEST(IconPaths, TheFourRawValuesAreTheOnlySources) {
  for (icon_module_type type : {icon_module_type::icon_contacts, icon_module_type::icon_gravatar,
                                icon_module_type::icon_gmail, icon_module_type::icon_storage}) {
    EXPECT_EQ(icon_module_type_from_raw(raw_value(type)), type);
  }
  EXPECT_EQ(raw_value(icon_module_type::icon_contacts), "Contact");
  for (const char* other : {"Person", "contact", "Contacts", ""}) EXPECT_EQ(icon_module_type_from_raw(other), std::nullopt) << other;
}

}  // namespace
