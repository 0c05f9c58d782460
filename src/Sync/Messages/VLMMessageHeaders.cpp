// Subject, addresses, Message-ID records and dates from a Gmail payload's headers.
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Sync/Messages/RFC822DateFormatter.h"
#include "Sync/Messages/VLMMessageUtility.h"

#include <algorithm>
#include <chrono>

using nova::data::Key;
using nova::data::Transaction;

namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string without_angle_brackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '<' && c != '>') out += c;
  return out;
}

// The one record of a Message-ID text in the whole store, made when there is none.
VLMMessageId message_id_record(const std::string& text, Transaction& t) {
  if (VLMMessageId found = VLMMessageId::fetch_one(t, VLMMessageId::request().where(Key("messageId") == text)))
    return found;
  VLMMessageId record = VLMMessageId::create(t);
  record.set_messageId(text);
  return record;
}

bool separates_ids(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The records of a References or In-Reply-To value: ids split at commas and white space.
std::vector<VLMMessageId> message_id_records(std::string_view value, Transaction& t) {
  std::vector<VLMMessageId> records;
  size_t start = 0;
  while (start < value.size()) {
    while (start < value.size() && separates_ids(value[start])) ++start;
    size_t end = start;
    while (end < value.size() && !separates_ids(value[end])) ++end;
    if (end > start) {
      const std::string text = without_angle_brackets(value.substr(start, end - start));
      if (!text.empty()) {
        VLMMessageId record = message_id_record(text, t);
        if (std::find(records.begin(), records.end(), record) == records.end()) records.push_back(record);
      }
    }
    start = end;
  }
  return records;
}

std::vector<VLMAddress> unique(std::vector<VLMAddress> addresses) {
  std::vector<VLMAddress> out;
  for (const VLMAddress& a : addresses)
    if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  return out;
}

}  // namespace

namespace VLMMessageUtility {

bool parse_headers(const VLMMessage& message, const VLMGmailMessage& gmail_message, Transaction& transaction) {
  if (!gmail_message.payload) return false;
  for (const VLMGmailMessagePart::Header& header : gmail_message.payload->headers) {
    if (header.name.empty()) continue;
    const std::string name = lower_ascii(header.name);
    const std::string& value = header.value;
    if (name == "subject") {
      message.set_subject(value);
    } else if (name == "message-id") {
      message.set_messageId(message_id_record(without_angle_brackets(value), transaction));
    } else if (name == "from") {
      message.set_from(VLMAddressUtility::parse_address_list(value, transaction));
    } else if (name == "to") {
      message.set_to(unique(VLMAddressUtility::split_addresses(value, transaction)));
    } else if (name == "cc") {
      message.set_cc(unique(VLMAddressUtility::split_addresses(value, transaction)));
    } else if (name == "bcc") {
      message.set_bcc(unique(VLMAddressUtility::split_addresses(value, transaction)));
    } else if (name == "reply-to") {
      message.set_replyTo(unique(VLMAddressUtility::split_addresses(value, transaction)));
    } else if (name == "references") {
      message.set_references(message_id_records(value, transaction));
    } else if (name == "in-reply-to") {
      message.set_inReplyTo(message_id_records(value, transaction));
    } else if (name == "date") {
      if (value.empty()) continue;
      if (auto date = RFC822DateFormatter::shared().date_from_string(value)) message.set_date(*date);
    }
  }

  // Whole seconds: the milliseconds' remainder is dropped.
  const std::int64_t seconds = gmail_message.internal_date.value_or(0) / 1000;
  const nova::data::Date internal{std::chrono::seconds(seconds)};
  message.set_internal_date(internal);
  if (!message.date()) message.set_date(internal);
  if (!message.from()) message.set_from(VLMAddressUtility::get_address("Unknown", "Unknown", transaction));
  return true;
}

}  // namespace VLMMessageUtility
