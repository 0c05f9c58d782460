// Gmail API resources as the sync reads them (Gmail JSON through simdjson, VLMGmailJson.h):
// messages, threads and the two list answers, as plain values that any queue may hold. Parts of
// a message's payload are the struct of the formats library. Optional fields are absent when
// the answer left them out (or gave them in a type Gmail never uses for them).
#pragma once

#include "Formats/Attachments/VLMGmailMessagePart.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a message came from. A get answer (messages.get or a message of threads.get, in any
// format) always says which labels the message has: no labelIds means no labels. A list entry
// (messages.list) carries only ids, so its missing labelIds say nothing.
enum class gmail_message_source { get_answer, list_entry };

struct VLMGmailMessage {
  gmail_message_source source = gmail_message_source::get_answer;
  std::optional<std::string> id;         // `id`, hexadecimal
  std::optional<std::string> thread_id;  // `threadId`
  std::optional<std::vector<std::string>> label_ids;
  std::optional<std::string> snippet;          // as Gmail gives it, character references included
  std::optional<std::uint64_t> history_id;     // `historyId`
  std::optional<std::int64_t> internal_date;   // `internalDate`, milliseconds since 1970
  std::optional<std::int64_t> size_estimate;   // `sizeEstimate`
  std::optional<VLMGmailMessagePart> payload;  // format full (and metadata) only
};

struct VLMGmailThread {
  std::optional<std::string> id;
  std::optional<std::string> snippet;
  std::optional<std::uint64_t> history_id;
  std::vector<VLMGmailMessage> messages;  // threads.get only; a list entry has none
};

// users.messages.list
struct VLMGmailMessageList {
  std::vector<VLMGmailMessage> messages;  // list entries
  std::optional<std::string> next_page_token;
  std::optional<std::uint64_t> result_size_estimate;
};

// users.threads.list
struct VLMGmailThreadList {
  std::vector<VLMGmailThread> threads;
  std::optional<std::string> next_page_token;
  std::optional<std::uint64_t> result_size_estimate;
};
