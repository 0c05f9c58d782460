// The readers of Gmail's message, thread and list answers (JSON text into VLMGmailResources.h),
// through simdjson: these answers are the bulk of what the sync downloads. Text that is not a
// JSON object fails with a VLMError of the "json" domain; fields of an unexpected type read as
// absent. Identifiers and dates that Gmail writes as decimal texts ("historyId",
// "internalDate") are also taken as numbers.
#pragma once

#include "Platform/Google/GoogleTypes.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vlm_gmail_json {

// A users.messages.get answer, or one message of users.threads.get.
VLMGmailMessage message_from_json(std::string_view text);
// A users.threads.get answer; its messages are get answers.
VLMGmailThread thread_from_json(std::string_view text);
VLMGmailMessageList message_list_from_json(std::string_view text);
// A users.messages.attachments.get answer: the part body with `data` and `size`.
VLMGmailMessagePart::Body part_body_from_json(std::string_view text);
VLMGmailThreadList thread_list_from_json(std::string_view text);

// The messages of a batch of messages.get (or threads.get) answers: every success read, in the
// batch result's order, as (request identifier, value). A success whose body cannot be read is
// put with the failures, under its identifier, as a GoogleError without status.
template <class T>
struct BatchRead {
  std::vector<std::pair<std::string, T>> values;
  std::vector<std::pair<std::string, nova::google::GoogleError>> unreadable;
};
BatchRead<VLMGmailMessage> messages_of_batch(const nova::google::BatchResult& result);
BatchRead<VLMGmailThread> threads_of_batch(const nova::google::BatchResult& result);

}  // namespace vlm_gmail_json
