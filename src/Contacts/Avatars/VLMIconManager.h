// The avatar manager's static side: the names of the files in the icon folder and the two
// mail-domain functions every avatar step shares.
//
// Icon folder layout (each subfolder named by a source's raw value, plus "Person"):
//   Contact/<name>.png          one file per mail
//   Gravatar/<name>.png         one file per mail
//   Gmail/<account>/<name>.png  one folder per account, one file per mail
//   Storage/<name>.png          one file per domain
//   Person/<name>.png           the initials avatars (VLMPersonModuleIcon)
// A name is the lower-case hexadecimal SHA-256 of its mail, domain or key (never the text from
// mail itself, which could climb out of the folder or pass the file-name limit), followed by
// "_bw" for the monochrome variant, then "." and the extension.
#pragma once

#include "Contacts/Avatars/VLMIconFetch.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class VLMIconManager {
 public:
  // The file of an outcome: icon_path / raw value of its source [/ account folder for a Gmail
  // outcome with gmail_mail] / name (the domain for a storage outcome that has one, else the
  // mail). Nothing for an outcome without mail.
  static std::optional<std::filesystem::path> icon_file_path(const std::filesystem::path& icon_path,
                                                             std::string_view extension, const VLMIconFetch& fetch,
                                                             bool bw);
  // The file-name stem of a mail, domain or key: its SHA-256 in hexadecimal, "_bw" when asked.
  static std::string file_stem(std::string_view text, bool bw);
  // The folder of an account below the Gmail folder.
  static std::string account_folder_name(std::string_view account_mail);

  // The text after the at sign when the mail has exactly one; else nothing.
  static std::optional<std::string> mail_domain(std::string_view mail);
  // The last two labels of the mail's domain when it has three or more; else nothing.
  static std::optional<std::string> parent_domain(std::string_view mail);
};
