/*
 * Changes accounts in the store, each operation doing its work inside the transaction handed to
 * its transaction_body. An account reference is resolved again in that transaction, and a missing
 * account, state or edit is reported by throwing VLMError before anything is written. The removal
 * also carries one value, the mail address, from its transaction to its finish step.
 */
#include "Accounts/Lifecycle/VLMAccountDataOperations.h"

#include "Accounts/Google/VLMGoogleServiceTables.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

namespace {

VLMAccount stored_account(const VLMAccountRef& ref, nova::data::Transaction& t) {
  VLMAccount account = ref.in(t);
  if (!account) throw VLMError(data_error::missing_account);
  return account;
}

}  // namespace

void VLMRemoveAccountDataOperation::transaction_body(nova::data::Transaction& t) {
  VLMAccount entity = stored_account(account, t);
  // Read before the deletion, because finish_operation needs the address when the entity is gone.
  removed_mail_ = entity.mail();
  t.delete_object(entity.object());
}

void VLMRemoveAccountDataOperation::finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) {
  // The address is set even when the transaction fails later, so the error is tested as well. The
  // test has to come before the error is moved into the base call.
  if (!error && removed_mail_) VLMGoogleServiceTables::remove_account(*removed_mail_);
  VLMDataOperation<void>::finish_operation(std::move(result), std::move(error), change_state);
}

void VLMEnableAccountDataOperation::transaction_body(nova::data::Transaction& t) {
  VLMAccount entity = stored_account(account, t);
  if (!account_statex) throw VLMError(data_error::missing_account_state);
  const auto state = static_cast<std::int16_t>(*account_statex);
  entity.set_accountState(state);
  for (const VLMAlias& alias : entity.aliases()) alias.set_accountState(state);
}

void VLMReorderAccountDataOperation::transaction_body(nova::data::Transaction& t) {
  std::vector<VLMAccount> ordered;
  if (accounts) {
    for (const VLMAccountRef& ref : *accounts) {
      // References that no longer resolve are left out, so the numbers have no gaps: for A, a
      // deleted account and C, A gets 0 and C gets 1.
      if (VLMAccount account = ref.in(t)) ordered.push_back(account);
    }
  } else {
    const VLMFetchClauses clauses = VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::all, false);
    ordered = VLMAccount::fetch(t, clauses.request(VLMAccount::entity()));
  }
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    // Only changed numbers are written: orders 0, 2, 3 become 0, 1, 2 with two writes.
    if (ordered[i].order() != static_cast<std::int16_t>(i)) ordered[i].set_order(static_cast<std::int16_t>(i));
  }
}

void VLMUpdateAccountDataOperation::transaction_body(nova::data::Transaction& t) {
  if (!bag) throw VLMError(data_error::missing_account);
  VLMAccount entity = stored_account(bag->account, t);
  if (bag->name) entity.set_name(*bag->name);
  if (bag->image) {
    // A picture that yields no PNG data leaves the stored one as it is.
    if (auto png = bag->image->png_data()) {
      entity.set_imageData(nova::data::Bytes(png->begin(), png->end()));
      VLMAccountUtility::remove_account_image(entity);
    }
  }
}
