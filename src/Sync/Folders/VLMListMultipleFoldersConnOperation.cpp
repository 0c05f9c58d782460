/*
 * Turns the account snapshots of the previous operation into one listing each and chains them on
 * this operation's own sub-queue. The completion, in mode `all`, gathers the results of the
 * listings.
 */
#include "Sync/Folders/VLMListMultipleFoldersConnOperation.h"

#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Sync/Folders/VLMListFoldersConnOperation.h"

void VLMListMultipleFoldersConnOperation::execute() {
  const VLMOperationPtr previous = previous_operation();
  const std::optional<VLMAccountShadowList> shadows =
      previous ? previous->result().as<VLMAccountShadowList>() : std::nullopt;
  // Fails only when there is no previous operation or its result has another type; an empty list
  // passes and gives an empty chain.
  if (!shadows) throw VLMError(data_error::missing_account);

  VLMOperationList listings;
  for (const auto& shadow : *shadows) {
    auto listing = std::make_shared<VLMListFoldersConnOperation>();
    listing->account_shadow = shadow;
    listing->calculate_counters = calculate_counters;
    vlm_make_independent_step(*listing);
    listings.push_back(std::move(listing));
  }
  add_children(listings);
  sub_queue().set_max_concurrent_operation_count(4);
  add_chain(sub_queue(), listings, chain_completion(chain_mode::all, nullptr, nullptr));
}
