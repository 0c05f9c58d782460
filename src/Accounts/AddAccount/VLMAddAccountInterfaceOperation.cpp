/*
 * Puts the welcome sheet on screen from the main thread, whichever thread starts the operation.
 * The sheet gets the account's shadow and this operation as its delegate, and the answer comes
 * back through finish_operation.
 */
#include "Accounts/AddAccount/VLMAddAccountInterfaceOperation.h"

#include "Accounts/SignIn/VLMAccountPushNewsletterChoose.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"

void VLMAddAccountInterfaceOperation::execute() {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  if (!add_account_controller) throw VLMError(data_error::generic_error);
  // Already on the main thread the sheet is presented at once, with no extra turn of the queue.
  if (nova::is_main_thread()) {
    present_sheet();
    return;
  }
  // The queued block holds a strong pointer, so the operation is still alive when the main queue
  // reaches it.
  auto self = std::static_pointer_cast<VLMAddAccountInterfaceOperation>(shared_operation());
  nova::DispatchQueue::main()->async([self] { self->present_sheet(); });
}

void VLMAddAccountInterfaceOperation::present_sheet() {
  auto sheet = std::make_shared<VLMAddAccountViewController>();
  sheet->account_shadow = account_shadow;
  sheet->add_account_result_delgatex = std::static_pointer_cast<VLMAddAccountInterfaceOperation>(shared_operation());
  VLMPresenterUtility::present_after_delay(sheet, nullptr, true);
}

void VLMAddAccountInterfaceOperation::finish_operation(VLMValue result, std::optional<VLMError> error, bool change_state) {
  VLMBaseOperation::finish_operation(std::move(result), std::move(error), change_state);
}
