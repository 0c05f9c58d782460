/*
 * Finds the list of messages to work on, then runs a filter step and a download step over it. The
 * filter gets the list directly; the download has no list of its own and takes the filter's info
 * as its input.
 */
#include "Sync/Download/VLMElaborateNewMessagesOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Download/VLMDownloadMessageOperation.h"
#include "Sync/Download/VLMFilterMessagesDataOperation.h"
#include "Sync/History/VLMHistoryInfo.h"

void VLMElaborateNewMessagesOperation::execute() {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  bool already_downloaded = false;
  if (!gmail_messages) {
    const VLMOperationPtr previous = previous_operation();
    const VLMValue input = previous ? previous->result() : VLMValue();
    if (const auto* full = input.get<std::vector<VLMGmailMessage>>()) {
      gmail_messages = *full;
      // These messages came complete, so the download step passes them on without a fetch. A list
      // page or a history holds entries only and leaves the flag false.
      already_downloaded = true;
    } else if (const auto* list = input.get<VLMGmailMessageList>()) {
      gmail_messages = list->messages;
    } else if (const auto* history = input.get<VLMHistoryInfo>()) {
      gmail_messages = history->added_gmail_messages;
    }
  }
  // Only a list that was found and is empty ends here; an unset one goes on to the filter step.
  if (gmail_messages && gmail_messages->empty()) {
    finish(VLMValueList(), std::nullopt);
    return;
  }
  auto filter = std::make_shared<VLMFilterMessagesDataOperation>();
  filter->gmail_messages = gmail_messages;
  filter->account_shadow = account_shadow;

  auto download = std::make_shared<VLMDownloadMessageOperation>();
  download->search_info = search_info;
  download->already_downloaded = already_downloaded;
  download->account_shadow = account_shadow;
  download->format = format;
  download->chunk_size = chunk_size;

  run_children({filter, download}, chain_mode::last);
}
