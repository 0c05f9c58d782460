/*
 * Builds a chain of an optional batch fetch and a parse step, and takes the parse step's result as
 * its own. The steps share no data directly: the fetched batch reaches the parse step as the
 * previous operation's result.
 */
#include "Sync/Download/VLMDownloadMessagesBunchOperation.h"

#include "Core/Logging/VLMLog.h"
#include "Sync/Download/VLMDownloadMessagesBunchGmailConnOperation.h"
#include "Sync/Download/VLMParseMessagesOperation.h"

void VLMDownloadMessagesBunchOperation::execute() {
  const std::optional<std::string> search_text = search_info ? search_info->search_string : std::nullopt;
  log_verbose("> download message bunch " + std::to_string(gmail_messages ? gmail_messages->size() : 0) +
              " already_downloaded " + (already_downloaded ? "true" : "false") + " search_info " +
              search_text.value_or("nil"));
  VLMOperationList chain;
  if (!already_downloaded) {
    auto get = std::make_shared<VLMDownloadMessagesBunchGmailConnOperation>();
    get->account_shadow = account_shadow;
    get->gmail_messages = gmail_messages;
    get->format = format;
    chain.push_back(std::move(get));
  }
  auto parse = std::make_shared<VLMParseMessagesOperation>();
  parse->search_info = search_info;
  parse->account_shadow = account_shadow;
  // Set only when nothing is fetched. After a fetch it stays unset, so the bare list entries don't
  // stand in for the batch's answers.
  if (already_downloaded) parse->gmail_messages = gmail_messages;
  chain.push_back(std::move(parse));
  run_children(chain, chain_mode::last);
}
