// Subject, addresses, Message-ID records and dates from a Gmail payload's headers.
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Sync/Messages/RFC822DateFormatter.h"
#include "Sync/Messages/VLMMessageUtility.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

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

bool separates_ids(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The ids of a References or In-Reply-To value: split at commas and white space, without
// angle brackets, each once.
std::vector<std::string> message_id_texts(std::string_view value) {
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < value.size()) {
    while (start < value.size() && separates_ids(value[start])) ++start;
    size_t end = start;
    while (end < value.size() && !separates_ids(value[end])) ++end;
    if (end > start) {
      std::string text = without_angle_brackets(value.substr(start, end - start));
      if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
    }
    start = end;
  }
  return texts;
}

// The one record of each Message-ID text in the whole store (the oldest, should there be
// several), made when there is none. A message's few texts are looked up one by one: a list of
// two or more in one query costs SQLite a temporary table and a sort of what it finds. Longer
// lists (a long References header) are looked up in one fetch.
class MessageIdRecords {
 public:
  MessageIdRecords(const std::vector<const std::vector<std::string>*>& lists, Transaction& t) {
    static constexpr std::size_t one_by_one = 3;
    for (const auto* list : lists)
      for (const std::string& text : *list) records_.emplace(text, VLMMessageId{});
    if (records_.empty()) return;
    if (records_.size() <= one_by_one) {
      for (auto& [text, record] : records_)
        record = VLMMessageId::fetch_one(t, VLMMessageId::request().where(Key("messageId") == text));
    } else {
      std::vector<nova::data::Argument> wanted;
      wanted.reserve(records_.size());
      for (const auto& [text, record] : records_) wanted.emplace_back(text);
      const auto request = VLMMessageId::request().where(Key("messageId").in(std::move(wanted)));
      for (const VLMMessageId& found : VLMMessageId::fetch(t, request)) {
        auto it = records_.find(found.messageId().value_or(""));
        if (it != records_.end() && !it->second) it->second = found;
      }
    }
    for (auto& [text, record] : records_) {
      if (record) continue;
      record = VLMMessageId::create(t);
      record.set_messageId(text);
    }
  }
  VLMMessageId operator[](const std::string& text) const { return records_.at(text); }
  std::vector<VLMMessageId> of(const std::vector<std::string>& texts) const {
    std::vector<VLMMessageId> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) out.push_back(records_.at(text));
    return out;
  }

 private:
  std::map<std::string, VLMMessageId> records_;
};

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
  // The Message-ID headers are read first and their records found together after the loop; a
  // header that occurs again replaces what the earlier one named.
  std::optional<std::vector<std::string>> own_id, references, in_reply_to;
  for (const VLMGmailMessagePart::Header& header : gmail_message.payload->headers) {
    if (header.name.empty()) continue;
    const std::string name = lower_ascii(header.name);
    const std::string& value = header.value;
    if (name == "subject") {
      message.set_subject(value);
    } else if (name == "message-id") {
      own_id = std::vector<std::string>{without_angle_brackets(value)};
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
      references = message_id_texts(value);
    } else if (name == "in-reply-to") {
      in_reply_to = message_id_texts(value);
    } else if (name == "date") {
      if (value.empty()) continue;
      if (auto date = RFC822DateFormatter::shared().date_from_string(value)) message.set_date(*date);
    }
  }

  static const std::vector<std::string> none;
  const MessageIdRecords records({own_id ? &*own_id : &none, references ? &*references : &none,
                                  in_reply_to ? &*in_reply_to : &none},
                                 transaction);
  if (own_id) message.set_messageId(records[own_id->front()]);
  if (references) message.set_references(records.of(*references));
  if (in_reply_to) message.set_inReplyTo(records.of(*in_reply_to));

  // Whole seconds: the milliseconds' remainder is dropped.
  const std::int64_t seconds = gmail_message.internal_date.value_or(0) / 1000;
  const nova::data::Date internal{std::chrono::seconds(seconds)};
  message.set_internal_date(internal);
  if (!message.date()) message.set_date(internal);
  if (!message.from()) message.set_from(VLMAddressUtility::get_address("Unknown", "Unknown", transaction));
  return true;
}

}  // namespace VLMMessageUtility
