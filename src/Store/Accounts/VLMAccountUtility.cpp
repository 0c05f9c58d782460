/*
 * Answers questions about accounts by walking their folders and aliases anew on each call; only
 * pictures are cached. The folder lookups go through folders_of, which logs a null account, and
 * they answer the first match in the account's own order or a null handle. Mails are compared in
 * lower case. Drawing and dropping a picture share picture_owner and the same side and scale, so
 * that both reach the same cache key.
 */
#include "Store/Accounts/VLMAccountUtility.h"

#include "Core/Logging/VLMLog.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

std::string lower(std::string text) {
  // std::tolower is defined only for unsigned char values and EOF, so the bytes pass as unsigned
  // char; a negative char, as UTF-8 text can hold, would be out of range.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<std::vector<VLMFolder>> folders_of(const VLMAccount& account) {
  // Nothing stands for a null account; an account without folders gives an empty list and no
  // warning.
  if (!account) {
    log_warn("missing folders");
    return std::nullopt;
  }
  return account.folders();
}

// The first folder whose text attribute equals `value` exactly.
template <class Read>
VLMFolder folder_matching(const VLMAccount& account, Read read, const std::string& value) {
  auto folders = folders_of(account);
  if (!folders) return VLMFolder();
  for (const VLMFolder& folder : *folders) {
    // A folder without the attribute is passed over, not compared as empty text.
    if (std::optional<std::string> text = read(folder); text && *text == value) return folder;
  }
  return VLMFolder();
}

}  // namespace

VLMFolder VLMAccountUtility::folder_of_type(const VLMAccount& account, std::int16_t type) {
  auto folders = folders_of(account);
  if (!folders) return VLMFolder();
  for (const VLMFolder& folder : *folders) {
    if (folder.folderType() == type) return folder;
  }
  return VLMFolder();
}

VLMFolder VLMAccountUtility::folder_with_label_id(const VLMAccount& account, const std::string& label_id) {
  return folder_matching(account, [](const VLMFolder& f) { return f.gmailLabelId(); }, label_id);
}
VLMFolder VLMAccountUtility::folder_with_zguid(const VLMAccount& account, const std::string& zguid) {
  // An absent zguid reads as empty text and matches nothing.
  return folder_matching(
      account,
      [](const VLMFolder& f) -> std::optional<std::string> {
        std::string z = f.zguid();
        return z.empty() ? std::nullopt : std::optional<std::string>(std::move(z));
      },
      zguid);
}
VLMFolder VLMAccountUtility::folder_with_path(const VLMAccount& account, const std::string& path) {
  return folder_matching(account, [](const VLMFolder& f) { return f.path(); }, path);
}

std::optional<std::string> VLMAccountUtility::unique_folder_path(const VLMAccount& account, const std::string& name) {
  auto folders = folders_of(account);
  if (!folders) return std::nullopt;
  std::set<std::string> taken;
  for (const VLMFolder& folder : *folders) {
    if (auto path = folder.path()) taken.insert(*path);
  }
  // With "Work" and "Work_1" taken, n = 0 and n = 1 fail and n = 2 gives "Work_2"; when "_999" is
  // taken too, the answer is nothing. The path is not reserved, so a second call before the folder
  // is made gives the same one.
  for (int n = 0; n < 1000; ++n) {
    std::string candidate = n == 0 ? name : name + "_" + std::to_string(n);
    if (!taken.count(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> VLMAccountUtility::display_name(const VLMAccount& account) {
  if (!account) return std::nullopt;
  // Blanks are spaces and tabs here, and a name that passes is returned untrimmed.
  if (auto name = account.name(); name && name->find_first_not_of(" \t") != std::string::npos) return name;
  return account.mail();
}

namespace {

// The account whose picture an account or alias shows.
VLMAccount picture_owner(const VLMAccount& account) {
  if (!account) return VLMAccount();
  // An alias can arrive as an account handle; the cast finds it, and its owner's mail and picture
  // are used instead.
  if (VLMAlias alias = VLMAlias::cast(account.object())) return alias.account();
  return account;
}

constexpr int picture_side = 256;
constexpr double picture_scale = 64;

}  // namespace

VLMImageManager::Image VLMAccountUtility::account_image(const VLMAccount& account) {
  VLMAccount owner = picture_owner(account);
  if (!owner) return nullptr;
  auto mail = owner.mail();
  auto data = owner.imageData();
  if (!mail || !data) return nullptr;
  return VLMImageManager::shared().get_image(*mail, std::span<const uint8_t>(*data), nullptr, picture_side, picture_side,
                                             false, picture_scale, false);
}

void VLMAccountUtility::remove_account_image(const VLMAccount& account) {
  VLMAccount owner = picture_owner(account);
  if (!owner) return;
  // The key is built from the present mail, so call this before the mail changes; afterwards it
  // would miss the picture cached under the old one.
  if (auto mail = owner.mail()) {
    VLMImageManager::shared().image_cache.remove_object_for_key(
        VLMImageManager::image_key(*mail, picture_side, picture_side, false, picture_scale, false));
  }
}

std::set<std::string> VLMAccountUtility::account_mails(const VLMAccount& account) {
  std::set<std::string> mails;
  if (!account) return mails;
  if (auto mail = account.mail()) mails.insert(lower(*mail));
  for (const VLMAlias& alias : account.aliases()) {
    if (auto mail = alias.mail()) mails.insert(lower(*mail));
  }
  return mails;
}

std::vector<VLMAccount> VLMAccountUtility::accounts_with_aliases(const std::vector<VLMAccount>& accounts) {
  std::vector<VLMAccount> all;
  for (const VLMAccount& account : accounts) {
    all.push_back(account);
    for (const VLMAlias& alias : account.aliases()) all.push_back(alias);
  }
  return all;
}

VLMAccount VLMAccountUtility::account_for_mails(const std::set<std::string>& mails, const std::vector<VLMAccount>& accounts) {
  // Addresses are tried in the set's sorted order, each against the whole account list before the
  // next. With A and B wanted, an account owning A wins over an earlier one in the list that owns
  // B.
  for (const std::string& address : mails) {
    const std::string wanted = lower(address);
    for (const VLMAccount& account : accounts) {
      if (auto mail = account.mail(); mail && lower(*mail) == wanted) return account;
      // Entries whose alias() is 1 are matched by their own mail only.
      if (account.alias() == 1) continue;
      for (const VLMAlias& alias : account.aliases()) {
        if (auto mail = alias.mail(); mail && lower(*mail) == wanted) return alias;
      }
    }
  }
  return VLMAccount();
}
