#include "Sync/Push/VLMApnTokenDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Queries/VLMApnTokenQueryUtility.h"

VLMShadowRef<VLMApnToken> VLMApnTokenDataOperation::transaction_body(nova::data::Transaction& t) {
  if (!evnironment) throw VLMError(generic_error::missing_environment);
  if (!token_string) throw VLMError(generic_error::missing_apn_token);
  const VLMApnToken stored = VLMApnTokenQueryUtility::fetch_apn_token(*token_string, *evnironment, t);
  if (stored && stored.token() == *token_string) return VLMShadowRef<VLMApnToken>(stored);
  VLMApnToken token = VLMApnToken::create(t);
  token.set_date(t.now());
  token.set_token(*token_string);
  token.set_environment(std::string(raw_value(*evnironment)));
  return VLMShadowRef<VLMApnToken>(token);
}
