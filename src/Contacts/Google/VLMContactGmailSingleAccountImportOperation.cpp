/*
 * Pairs the feed request with the store step for one account and reports at most one failure for
 * both.
 */
#include "Contacts/Google/VLMContactGmailSingleAccountImportOperation.h"

#include "Contacts/Google/VLMContactGmailSingleAccountImportConnOperation.h"
#include "Contacts/Google/VLMContactGmailSingleAccountImportDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMIndependentStep.h"

void VLMContactGmailSingleAccountImportOperation::execute() {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  auto request = std::make_shared<VLMContactGmailSingleAccountImportConnOperation>();
  request->account_shadow = account_shadow;
  auto store = std::make_shared<VLMContactGmailSingleAccountImportDataOperation>();
  store->account_shadow = account_shadow;
  // The casts give both pointers one common type, which the braced list needs.
  for (VLMBaseOperation* step : {static_cast<VLMBaseOperation*>(request.get()), static_cast<VLMBaseOperation*>(store.get())}) {
    vlm_make_independent_step(*step);
    step->log_error = false;  // one line for the account below, not one per step
  }
  // Copied so that the callback below owns its text and depends on neither this operation nor the
  // shadow.
  const std::string mail = account_shadow->mail;
  run_children({request, store}, chain_mode::last, nullptr, [mail](const VLMOperationList& steps) {
    for (const VLMOperationPtr& step : steps) {
      // The steps are searched in order, so a failed request is logged as the cause. The store
      // step then fails too, for want of an answer, and the return keeps that second error out of
      // the log.
      if (const std::optional<VLMError> failure = step->error()) {
        ::log_error("contacts feed of " + mail + " failed: " + failure->text());
        return;
      }
    }
  });
}
