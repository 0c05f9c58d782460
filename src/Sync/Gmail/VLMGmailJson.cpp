/*
 * Turns the JSON of Gmail answers into message, thread and list values. Each single reader parses
 * the text in `parse_object`, then walks the document and copies texts and numbers out, so no
 * result points into the parser. Text that is not a JSON object throws, whereas a missing or
 * wrongly typed field is left absent, empty or skipped. The batch readers catch that throw for
 * each part, so one bad answer does not lose the others.
 */
#include "Sync/Gmail/VLMGmailJson.h"

#include "Core/Errors/VLMError.h"

#include <simdjson.h>

#include <charconv>
#include <limits>

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

namespace vlm_gmail_json {
namespace {

// One parser per thread, reused: the answers' sizes vary little, so its buffers are made once.
simdjson::dom::parser& parser() {
  // simdjson keeps the parsed document inside the parser, so an object from `parse_object` is
  // valid only until the next parse on this thread. A reader must finish with one document before
  // it parses another.
  thread_local simdjson::dom::parser shared;
  return shared;
}

object parse_object(std::string_view text) {
  element root;
  // Success is 0 in simdjson, so this branch runs on an error only; the `get` calls below are
  // tested the same way.
  if (auto error = parser().parse(text.data(), text.size()).get(root)) {
    throw VLMError::foreign("json", static_cast<int>(error), simdjson::error_message(error));
  }
  object out;
  // Valid JSON with another root, such as `[1]`, gets this far and fails here.
  if (root.get(out)) throw VLMError::foreign("json", static_cast<int>(simdjson::INCORRECT_TYPE), "not a JSON object");
  return out;
}

// A JSON null is returned as an element, but the typed readers then refuse it, so null and absent
// end alike.
std::optional<element> field(const object& o, std::string_view key) {
  element e;
  if (o[key].get(e)) return std::nullopt;
  return e;
}

std::optional<std::string> text(const object& o, std::string_view key) {
  auto e = field(o, key);
  std::string_view v;
  if (!e || e->get(v)) return std::nullopt;
  // Copied because the view points into the parser's buffers, which the next parse overwrites.
  return std::string(v);
}

template <class Number>
std::optional<Number> number_from_text(std::string_view digits) {
  Number value{};
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Accepts the text only as a whole: "120" gives 120, but "120x" stops at the x and gives
  // nothing. An out-of-range number gives nothing either, nor does "-1" for an unsigned type.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// An integer given as a JSON number or as a decimal text (Gmail's int64 and uint64 fields).
template <class Number>
std::optional<Number> integer(const object& o, std::string_view key) {
  auto e = field(o, key);
  if (!e) return std::nullopt;
  // simdjson reports an integer as UINT64 only when it is too large for int64, so an unsigned
  // field holding 5 arrives as INT64. A number with a fraction falls to the default and gives
  // nothing.
  switch (e->type()) {
    case element_type::INT64: {
      const std::int64_t v = e->get_int64().value_unsafe();
      // Without this test, -1 would turn into 18446744073709551615 in a uint64 field.
      if (v < 0 && std::is_unsigned_v<Number>) return std::nullopt;
      // A signed type skips the range test, which holds because int64 is the only signed type read
      // here; a narrower one would need its own check.
      if (std::is_signed_v<Number> || static_cast<std::uint64_t>(v) <= std::numeric_limits<Number>::max())
        return static_cast<Number>(v);
      return std::nullopt;
    }
    case element_type::UINT64: {
      const std::uint64_t v = e->get_uint64().value_unsafe();
      // For an int64 field, 9223372036854775808 is one above the maximum and gives nothing.
      if (v > static_cast<std::uint64_t>(std::numeric_limits<Number>::max())) return std::nullopt;
      return static_cast<Number>(v);
    }
    case element_type::STRING: return number_from_text<Number>(e->get_string().value_unsafe());
    default: return std::nullopt;
  }
}

// An absent key or a value that is no array gives nullopt, an empty array an empty list. Entries
// that are not texts are dropped, so the list can be shorter than the array.
std::optional<std::vector<std::string>> texts(const object& o, std::string_view key) {
  auto e = field(o, key);
  simdjson::dom::array list;
  if (!e || e->get(list)) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(list.size());
  for (element item : list) {
    std::string_view v;
    if (!item.get(v)) out.emplace_back(v);
  }
  return out;
}

VLMGmailMessagePart::Body body_from(const object& o) {
  VLMGmailMessagePart::Body out;
  out.attachment_id = text(o, "attachmentId");
  out.size = integer<std::int64_t>(o, "size");
  // Kept as the answer encodes it; no decoding takes place here.
  out.data = text(o, "data");
  return out;
}

// Calls itself for each child part, so the tree of a multipart mail keeps its shape and order.
VLMGmailMessagePart part_from(const object& o) {
  VLMGmailMessagePart part;
  part.mime_type = text(o, "mimeType").value_or("");
  part.filename = text(o, "filename").value_or("");
  if (auto e = field(o, "headers")) {
    simdjson::dom::array headers;
    if (!e->get(headers)) {
      part.headers.reserve(headers.size());
      for (element item : headers) {
        object header;
        if (item.get(header)) continue;
        // A header lacking its name or value is kept with an empty text in its place; only entries
        // that are not objects are skipped.
        part.headers.push_back({text(header, "name").value_or(""), text(header, "value").value_or("")});
      }
    }
  }
  if (auto e = field(o, "body")) {
    object body;
    if (!e->get(body)) part.body = body_from(body);
  }
  if (auto e = field(o, "parts")) {
    simdjson::dom::array parts;
    if (!e->get(parts)) {
      for (element item : parts) {
        object child;
        if (!item.get(child)) part.parts.push_back(part_from(child));
      }
    }
  }
  return part;
}

// `source` records which kind of call the message came from, as a list entry normally carries
// little more than its ids.
VLMGmailMessage message_from(const object& o, gmail_message_source source) {
  VLMGmailMessage m;
  m.source = source;
  m.id = text(o, "id");
  m.thread_id = text(o, "threadId");
  m.label_ids = texts(o, "labelIds");
  m.snippet = text(o, "snippet");
  m.history_id = integer<std::uint64_t>(o, "historyId");
  m.internal_date = integer<std::int64_t>(o, "internalDate");
  m.size_estimate = integer<std::int64_t>(o, "sizeEstimate");
  if (auto e = field(o, "payload")) {
    object payload;
    if (!e->get(payload)) m.payload = part_from(payload);
  }
  return m;
}

VLMGmailThread thread_from(const object& o) {
  VLMGmailThread thread;
  thread.id = text(o, "id");
  thread.snippet = text(o, "snippet");
  thread.history_id = integer<std::uint64_t>(o, "historyId");
  if (auto e = field(o, "messages")) {
    simdjson::dom::array messages;
    if (!e->get(messages)) {
      thread.messages.reserve(messages.size());
      for (element item : messages) {
        object message;
        // Messages inside a thread are marked `get_answer`, whichever reader the thread came
        // through.
        if (!item.get(message)) thread.messages.push_back(message_from(message, gmail_message_source::get_answer));
      }
    }
  }
  return thread;
}

// The objects of the array under `key`, each read by `read`.
template <class T, class Read>
std::vector<T> objects(const object& o, std::string_view key, Read read) {
  std::vector<T> out;
  auto e = field(o, key);
  simdjson::dom::array list;
  // Unlike `texts`, an absent key gives an empty list here, so callers cannot tell it from an
  // empty array.
  if (!e || e->get(list)) return out;
  out.reserve(list.size());
  for (element item : list) {
    object entry;
    if (!item.get(entry)) out.push_back(read(entry));
  }
  return out;
}

template <class T, class Read>
BatchRead<T> read_batch(const nova::google::BatchResult& result, Read read) {
  BatchRead<T> out;
  out.values.reserve(result.successes.size());
  // Only the answered parts are read, in their order; the batch's own failures are left to the
  // caller.
  for (const auto& [id, body] : result.successes) {
    try {
      out.values.emplace_back(id, read(body));
    } catch (const VLMError& error) {
      nova::google::GoogleError unreadable;
      unreadable.message = "unreadable answer: " + error.text();
      out.unreadable.emplace_back(id, std::move(unreadable));
    }
  }
  return out;
}

}  // namespace

VLMGmailMessage message_from_json(std::string_view json) {
  return message_from(parse_object(json), gmail_message_source::get_answer);
}

VLMGmailThread thread_from_json(std::string_view json) { return thread_from(parse_object(json)); }

VLMGmailMessagePart::Body part_body_from_json(std::string_view json) { return body_from(parse_object(json)); }

VLMGmailMessageList message_list_from_json(std::string_view json) {
  const object o = parse_object(json);
  VLMGmailMessageList list;
  // A page without matches has no "messages" key and gives an empty list, not an error.
  list.messages = objects<VLMGmailMessage>(
      o, "messages", [](const object& entry) { return message_from(entry, gmail_message_source::list_entry); });
  list.next_page_token = text(o, "nextPageToken");
  list.result_size_estimate = integer<std::uint64_t>(o, "resultSizeEstimate");
  return list;
}

VLMGmailThreadList thread_list_from_json(std::string_view json) {
  const object o = parse_object(json);
  VLMGmailThreadList list;
  // Uses the same reader as a full thread, so fields a list entry leaves out stay absent or empty.
  list.threads = objects<VLMGmailThread>(o, "threads", [](const object& entry) { return thread_from(entry); });
  list.next_page_token = text(o, "nextPageToken");
  list.result_size_estimate = integer<std::uint64_t>(o, "resultSizeEstimate");
  return list;
}

BatchRead<VLMGmailMessage> messages_of_batch(const nova::google::BatchResult& result) {
  return read_batch<VLMGmailMessage>(result, [](const std::string& body) { return message_from_json(body); });
}

BatchRead<VLMGmailThread> threads_of_batch(const nova::google::BatchResult& result) {
  return read_batch<VLMGmailThread>(result, [](const std::string& body) { return thread_from_json(body); });
}

}  // namespace vlm_gmail_json
