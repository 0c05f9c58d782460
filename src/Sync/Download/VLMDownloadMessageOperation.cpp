/*
 * Sorts its input into messages to download and messages already present, and cuts each list into
 * bunch operations that do the fetching and storing. The two lists are chunked separately, so no
 * bunch mixes messages that need a fetch with ones that don't. The bunches then run as children,
 * and their lists are joined into one flat result.
 */
#include "Sync/Download/VLMDownloadMessageOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Utilities/VLMCollections.h"
#include "Sync/Download/VLMDownloadMessagesBunchOperation.h"
#include "Sync/Download/VLMFilterMessagesInfo.h"

#include <algorithm>

void VLMDownloadMessageOperation::execute() {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  std::vector<VLMGmailMessage> to_download;
  std::vector<VLMGmailMessage> present;
  if (gmail_messages) {
    to_download = *gmail_messages;
  } else {
    const VLMOperationPtr previous = previous_operation();
    const VLMValue input = previous ? previous->result() : VLMValue();
    if (const auto* list = input.get<std::vector<VLMGmailMessage>>()) {
      to_download = *list;
    } else if (const auto* info = input.get<VLMFilterMessagesInfo>()) {
      to_download = info->gmail_messages_to_download;
      present = info->gmail_messages_present;
    }
  }
  if (to_download.empty() && present.empty()) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  // A `chunk_size` of 0 counts as 1. With size 10, 23 messages to download and 4 present give
  // bunches of 10, 10, 3 and 4.
  const std::size_t size = std::max<std::size_t>(chunk_size, 1);
  VLMOperationList bunches;
  const auto add_bunches = [&](const std::vector<VLMGmailMessage>& messages, bool downloaded) {
    for (std::vector<VLMGmailMessage>& chunk : chunked(messages, size)) {
      auto bunch = std::make_shared<VLMDownloadMessagesBunchOperation>();
      bunch->search_info = search_info;
      bunch->already_downloaded = downloaded;
      bunch->gmail_messages = std::move(chunk);
      bunch->account_shadow = account_shadow;
      bunch->format = format;
      bunches.push_back(std::move(bunch));
    }
  };
  add_bunches(to_download, already_downloaded);
  add_bunches(present, true);
  run_children(bunches, chain_mode::all_flat);
}
