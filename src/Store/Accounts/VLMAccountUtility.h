// Small lookups on one account that many parts share: its folders by type, label id, zguid or
// path, a free path for a new label, the name shown for it, its addresses and which account or
// alias owns an address. Call them where the entities are valid (inside their transaction).
#pragma once

#include "Core/Caches/VLMImageManager.h"
#include "Store/Entities/VLMEntities.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class VLMAccountUtility {
 public:
  VLMAccountUtility() = delete;

  static VLMFolder folder_of_type(const VLMAccount& account, std::int16_t type);
  static VLMFolder folder_with_label_id(const VLMAccount& account, const std::string& label_id);
  static VLMFolder folder_with_zguid(const VLMAccount& account, const std::string& zguid);
  static VLMFolder folder_with_path(const VLMAccount& account, const std::string& path);
  // `name`, or `name` followed by "_1" … "_999", whichever no folder of the account has as path.
  static std::optional<std::string> unique_folder_path(const VLMAccount& account, const std::string& name);
  // The account's name when it holds more than blanks, else its mail.
  static std::optional<std::string> display_name(const VLMAccount& account);
  // The picture of the account (of an alias: of its owner) redrawn at 256 by 256 and cached;
  // nothing without mail or picture data.
  static VLMImageManager::Image account_image(const VLMAccount& account);
  // Drops that cached picture, so that the next account_image draws it again.
  static void remove_account_image(const VLMAccount& account);
  // The lower-cased mails of the account and of its aliases.
  static std::set<std::string> account_mails(const VLMAccount& account);
  // Each account followed by its aliases.
  static std::vector<VLMAccount> accounts_with_aliases(const std::vector<VLMAccount>& accounts);
  // The account or alias whose mail is one of `mails` (letter case aside), or a null handle.
  static VLMAccount account_for_mails(const std::set<std::string>& mails, const std::vector<VLMAccount>& accounts);
};
