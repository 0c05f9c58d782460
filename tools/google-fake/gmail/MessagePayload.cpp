#include "gmail/MessagePayload.h"

#include "core/Encoding.h"

#include <gmime/gmime.h>

#include <ctime>
#include <mutex>

namespace nova::google_fake {

namespace {

constexpr std::size_t snippet_length = 200;

void init_gmime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

template <typename T>
struct GObjectRef {
  T* object = nullptr;
  explicit GObjectRef(T* o) : object(o) {}
  ~GObjectRef() {
    if (object) g_object_unref(object);
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
};

std::string take_gstring(char* text) {
  if (!text) return {};
  std::string out(text);
  g_free(text);
  return out;
}

std::string decode_header_text(const std::string& value) {
  return trim(take_gstring(g_mime_utils_header_decode_text(nullptr, value.c_str())));
}

// The message's own header block in its order, unfolded, values decoded (GMime keeps the
// top-level Content-* headers apart from the others, so the block is read here directly).
HeaderList read_top_headers(const std::string& raw) {
  HeaderList headers;
  std::size_t pos = 0;
  std::string name, value;
  auto flush = [&] {
    if (!name.empty()) headers.emplace_back(trim(name), decode_header_text(value));
    name.clear();
    value.clear();
  };
  while (pos < raw.size()) {
    auto end = raw.find('\n', pos);
    if (end == std::string::npos) end = raw.size();
    std::string line = raw.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;  // end of the header block
    if (line[0] == ' ' || line[0] == '\t') {
      value += line;  // folded continuation: unfolding removes only the line break
      continue;
    }
    flush();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;  // not a header line; skipped as mail readers do
    name = line.substr(0, colon);
    value = line.substr(colon + 1);
  }
  flush();
  return headers;
}

std::string header_value(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return {};
}

std::vector<std::string> bracketed_ids(const std::string& text) {
  std::vector<std::string> ids;
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string::npos) {
    const auto close = text.find('>', pos);
    if (close == std::string::npos) break;
    if (close > pos + 1) ids.push_back(text.substr(pos + 1, close - pos - 1));
    pos = close + 1;
  }
  if (ids.empty() && !trim(text).empty()) ids.push_back(trim(text));
  return ids;
}

std::string mime_type_of(GMimeObject* object) {
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (!type) return "text/plain";
  return ascii_lower(take_gstring(g_mime_content_type_get_mime_type(type)));
}

HeaderList part_headers(GMimeObject* object) {
  HeaderList headers;
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  const int count = list ? g_mime_header_list_get_count(list) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(list, i);
    const char* value = g_mime_header_get_value(header);
    headers.emplace_back(g_mime_header_get_name(header), value ? trim(value) : std::string());
  }
  return headers;
}

std::string write_to_bytes(GMimeObject* object) {
  GObjectRef<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(object, nullptr, stream.object);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.object));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

std::string decoded_content(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  GObjectRef<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, stream.object);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.object));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

std::string filename_of(GMimeObject* object) {
  if (GMIME_IS_PART(object)) {
    const char* name = g_mime_part_get_filename(GMIME_PART(object));
    return name ? name : "";
  }
  const char* name = g_mime_object_get_content_disposition_parameter(object, "filename");
  if (!name) name = g_mime_object_get_content_type_parameter(object, "name");
  return name ? name : "";
}

bool is_body_type(const std::string& mime_type) { return mime_type == "text/plain" || mime_type == "text/html"; }

void fill_leaf(GMimeObject* object, MessagePart& part) {
  part.filename = filename_of(object);
  const bool body_candidate = is_body_type(part.mime_type) && part.filename.empty();
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    part.data = inner ? write_to_bytes(GMIME_OBJECT(inner)) : std::string();
  } else if (GMIME_IS_TEXT_PART(object) && body_candidate) {
    part.data = take_gstring(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));  // converted to UTF-8
  } else if (GMIME_IS_PART(object)) {
    part.data = decoded_content(GMIME_PART(object));
  }
  part.body_size = part.data.size();
  part.external = part.body_size > 0 && (!body_candidate || part.body_size > inline_body_limit);
}

void walk(GMimeObject* object, MessagePart& part) {
  part.mime_type = mime_type_of(object);
  if (!GMIME_IS_MULTIPART(object)) {
    fill_leaf(object, part);
    return;
  }
  GMimeMultipart* multipart = GMIME_MULTIPART(object);
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; i < count; ++i) {
    MessagePart child;
    child.part_id = part.part_id.empty() ? std::to_string(i) : part.part_id + "." + std::to_string(i);
    GMimeObject* sub = g_mime_multipart_get_part(multipart, i);
    child.headers = part_headers(sub);
    walk(sub, child);
    part.parts.push_back(std::move(child));
  }
}

void collect(const MessagePart& part, std::vector<const MessagePart*>& leaves) {
  if (part.parts.empty()) leaves.push_back(&part);
  for (const auto& child : part.parts) collect(child, leaves);
}

// Visible text of an HTML body: tags, styles and scripts removed, common entities decoded.
std::string html_to_text(const std::string& html) {
  std::string text;
  std::size_t pos = 0;
  const std::string lower = ascii_lower(html);
  while (pos < html.size()) {
    if (html[pos] == '<') {
      for (const char* hidden : {"<style", "<script", "<head"}) {
        if (lower.compare(pos, std::char_traits<char>::length(hidden), hidden) == 0) {
          const std::string close = std::string("</") + (hidden + 1);
          const auto end = lower.find(close, pos);
          pos = end == std::string::npos ? html.size() : end;
          break;
        }
      }
      const auto end = html.find('>', pos);
      pos = end == std::string::npos ? html.size() : end + 1;
      text += ' ';
      continue;
    }
    if (html[pos] == '&') {
      const auto semi = html.find(';', pos);
      if (semi != std::string::npos && semi - pos <= 8) {
        const std::string entity = lower.substr(pos + 1, semi - pos - 1);
        std::string replacement;
        if (entity == "amp")
          replacement = "&";
        else if (entity == "lt")
          replacement = "<";
        else if (entity == "gt")
          replacement = ">";
        else if (entity == "quot")
          replacement = "\"";
        else if (entity == "apos" || entity == "#39")
          replacement = "'";
        else if (entity == "nbsp")
          replacement = " ";
        if (!replacement.empty()) {
          text += replacement;
          pos = semi + 1;
          continue;
        }
      }
    }
    text += html[pos++];
  }
  return text;
}

std::string collapse_whitespace(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// At most `count` UTF-8 characters of `text`.
std::string first_characters(const std::string& text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return text.substr(0, pos);
}

std::string format_rfc822_date(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buffer;
}

}  // namespace

const MessagePart* ParsedMessage::find_part(const std::string& part_id) const {
  std::vector<const MessagePart*> stack{&payload};
  while (!stack.empty()) {
    const MessagePart* part = stack.back();
    stack.pop_back();
    if (part->part_id == part_id) return part;
    for (const auto& child : part->parts) stack.push_back(&child);
  }
  return nullptr;
}

ParsedMessage parse_message(std::string raw) {
  init_gmime();
  ParsedMessage parsed;
  parsed.raw = std::move(raw);
  GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(parsed.raw.data(), parsed.raw.size()));
  GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.object));
  GObjectRef<GMimeMessage> message(g_mime_parser_construct_message(parser.object, nullptr));
  if (!message.object || trim(parsed.raw).empty()) throw bad_request("Invalid raw message: no RFC 822 message found");

  parsed.payload.headers = read_top_headers(parsed.raw);
  GMimeObject* body = g_mime_message_get_mime_part(message.object);
  if (body) {
    walk(body, parsed.payload);
  } else {
    parsed.payload.mime_type = "text/plain";
  }

  const auto& headers = parsed.payload.headers;
  parsed.subject = header_value(headers, "Subject");
  parsed.from = header_value(headers, "From");
  parsed.to = header_value(headers, "To");
  parsed.cc = header_value(headers, "Cc");
  parsed.bcc = header_value(headers, "Bcc");
  const auto ids = bracketed_ids(header_value(headers, "Message-ID"));
  if (!ids.empty()) parsed.message_id = ids.front();
  for (const char* name : {"In-Reply-To", "References"}) {
    for (auto& id : bracketed_ids(header_value(headers, name))) parsed.referenced_ids.push_back(std::move(id));
  }
  if (GDateTime* date = g_mime_message_get_date(message.object)) {
    parsed.date_ms = static_cast<std::int64_t>(g_date_time_to_unix(date)) * 1000;
  }

  std::vector<const MessagePart*> leaves;
  collect(parsed.payload, leaves);
  std::string plain, html;
  for (const MessagePart* leaf : leaves) {
    if (!leaf->filename.empty()) parsed.filenames.push_back(leaf->filename);
    if (!leaf->filename.empty()) continue;  // file parts are no body, however they are typed
    if (leaf->mime_type == "text/plain" && plain.empty()) plain = leaf->data;
    if (leaf->mime_type == "text/html" && html.empty()) html = leaf->data;
  }
  parsed.body_text = collapse_whitespace(!plain.empty() ? plain : html_to_text(html));
  parsed.snippet = html_escape(first_characters(parsed.body_text, snippet_length));
  return parsed;
}

std::string with_standard_headers(const std::string& raw, std::int64_t now_ms) {
  const HeaderList headers = read_top_headers(raw);
  const bool crlf = raw.find("\r\n") != std::string::npos;
  const std::string eol = crlf ? "\r\n" : "\n";
  std::string added;
  if (header_value(headers, "Message-ID").empty()) {
    added += "Message-ID: <" + random_token(18) + "@mail.fake.example.com>" + eol;
  }
  if (header_value(headers, "Date").empty()) added += "Date: " + format_rfc822_date(now_ms) + eol;
  return added + raw;
}

}  // namespace nova::google_fake
