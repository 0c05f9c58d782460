// A value snapshot of an account (or alias) that any queue may read.
#pragma once

#include "Platform/Data/Value.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class VLMGoogleServiceFetcher;

class VLMAccountShadow {
 public:
  // Reads the account inside the caller's transaction; never fails.
  static std::shared_ptr<VLMAccountShadow> make(const VLMAccount& account);
  // `made` when it is the shadow of `account` (made in the same transaction), else a new one:
  // the shadows of many messages of one account share one.
  static std::shared_ptr<VLMAccountShadow> of(const VLMAccount& account, const std::shared_ptr<VLMAccountShadow>& made);

  std::string zguid;
  VLMShadowRef<VLMAccount> account;
  // For an alias with an owning account that has a mail: the owner's mail; otherwise `mail`.
  std::string account_mail;
  std::string mail;
  std::string pswd;  // always empty
  nova::data::Bytes tokenData;
  std::string token_refresh;
  account_type account_typex = account_type::none;
  push_condition push_state = push_condition::p_none;
  newsletter_condition newsletter_state = newsletter_condition::none;
  std::optional<nova::data::Date> watchExpirationDate;
  // Filled later by the Google service layer, on its own queues, while operations read them on
  // theirs: each is one reference, replaced whole.
  std::atomic<std::shared_ptr<VLMGoogleServiceFetcher>> gmail_service_fetcher;
  std::atomic<std::shared_ptr<VLMGoogleServiceFetcher>> calendar_service_fetcher;
};
