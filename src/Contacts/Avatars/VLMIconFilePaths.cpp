/*
 * Derives avatar file names and mail domains from text alone, without touching the disk. The disk
 * lookup rebuilds the same names to find saved pictures, so a change to the naming leaves existing
 * files unfound.
 */
#include "Contacts/Avatars/VLMIconManager.h"

#include "Core/Utilities/VLMSha256.h"

#include <vector>

namespace {

// Keeps empty pieces, so the result has one more piece than there are separators: "a..b" gives
// "a", "" and "b". The pieces are views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::string VLMIconManager::file_stem(std::string_view text, bool bw) {
  std::string stem = sha256_hex(text);
  if (bw) stem += "_bw";
  return stem;
}

std::string VLMIconManager::account_folder_name(std::string_view account_mail) { return sha256_hex(account_mail); }

std::optional<std::filesystem::path> VLMIconManager::icon_file_path(const std::filesystem::path& icon_path,
                                                                    std::string_view extension,
                                                                    const VLMIconFetch& fetch, bool bw) {
  if (!fetch.mail) return std::nullopt;
  std::filesystem::path folder = icon_path / std::string(raw_value(fetch.icon_type));
  // Gmail pictures lie one folder deeper, below the hash of the account's mail.
  if (fetch.icon_type == icon_module_type::icon_gmail && fetch.gmail_mail) {
    folder /= account_folder_name(*fetch.gmail_mail);
  }
  // A storage icon is named after its domain, so mails of one domain share a single file.
  const std::string& named =
      fetch.icon_type == icon_module_type::icon_storage && fetch.domain ? *fetch.domain : *fetch.mail;
  return folder / (file_stem(named, bw) + "." + std::string(extension));
}

std::optional<std::string> VLMIconManager::mail_domain(std::string_view mail) {
  const std::vector<std::string_view> pieces = split(mail, '@');
  if (pieces.size() != 2) return std::nullopt;
  return std::string(pieces[1]);
}

std::optional<std::string> VLMIconManager::parent_domain(std::string_view mail) {
  const std::vector<std::string_view> pieces = split(mail, '@');
  if (pieces.size() != 2) return std::nullopt;
  const std::vector<std::string_view> labels = split(pieces[1], '.');
  // "mail.example.com" has three labels and gives "example.com"; "example.com" has two and gives
  // nothing.
  if (labels.size() < 3) return std::nullopt;
  return std::string(labels[labels.size() - 2]) + "." + std::string(labels.back());
}
