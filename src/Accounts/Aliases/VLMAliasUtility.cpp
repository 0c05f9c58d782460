/*
 * Creates an alias row with its owner's state and type copied at that moment.
 */
#include "Accounts/Aliases/VLMAliasUtility.h"

#include "Store/Files/VLMPathUtility.h"

VLMAlias VLMAliasUtility::create_alias(const std::string& address, const VLMAccount& owner,
                                       nova::data::Transaction& transaction) {
  VLMAlias alias = VLMAlias::create(transaction);
  alias.set_account(owner);
  alias.set_mail(address);
  alias.set_alias(1);
  alias.set_accountState(owner.accountState());
  alias.set_accountType(owner.accountType());
  // Comes last, so the path step receives a row that already has its owner and address.
  VLMPathUtility::create_account_path(alias);
  return alias;
}
