// Account lists and single-account lookups.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMFetchClauses.h"

#include <optional>
#include <string>

class VLMAccountQueryUtility {
 public:
  VLMAccountQueryUtility() = delete;

  // Accounts by `order`: of `type` (any type but the unified account unless `include_all`, when
  // `type` is none), in `state` (any with all) and, when `alias` is given, aliases or not.
  static VLMFetchClauses accounts_chain(bool include_all, account_type type, account_state state,
                                        std::optional<bool> alias);
  // The unified account, or a null handle.
  static VLMAccount fetch_all_account(nova::data::Transaction& t);
  // How accounts are stored and looked up by address: the text trimmed of white space,
  // lower-cased with Unicode's default case mapping and in composed form (NFC). Text that is not
  // UTF-8 keeps its bytes with its ASCII letters lower-cased.
  static std::string mail_key(const std::string& mail);
  // The account whose stored mail equals the mail key of the text, or a null handle.
  static VLMAccount fetch_account_by_mail(const std::string& mail, nova::data::Transaction& t);
};
