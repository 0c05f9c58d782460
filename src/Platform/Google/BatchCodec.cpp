/*
 * Packs several REST requests into one multipart/mixed body and sorts the parts of the multipart
 * answer into successes and failures. The part id ties the two together: encode_batch writes it as
 * Content-ID, and read_part recovers it from the answer's Content-ID. decode_batch takes the
 * boundary from the content type, cuts the body at its delimiters and passes each piece to
 * read_part. The pieces are views into the caller's body, and ids and successful bodies are copied
 * into the result.
 */
#include "Platform/Google/BatchCodec.h"
#include "Platform/Google/detail/TrimSpaces.h"

#include <cctype>

namespace nova::google {
namespace {

bool iequals_prefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Splits a header block from what follows the first empty line ("\r\n\r\n" or "\n\n").
std::pair<std::string_view, std::string_view> split_headers(std::string_view text) {
  const size_t crlf = text.find("\r\n\r\n");
  // Only an empty line before that one counts, so the body after it is not searched.
  const size_t lf = text.substr(0, crlf).find("\n\n");
  if (lf != std::string_view::npos) return {text.substr(0, lf), text.substr(lf + 2)};
  if (crlf != std::string_view::npos) return {text.substr(0, crlf), text.substr(crlf + 4)};
  // With no empty line the whole text counts as headers and the body is empty.
  return {text, {}};
}

// The value of one header in a header block, without regard to case.
std::optional<std::string_view> header_value(std::string_view block, std::string_view name) {
  while (!block.empty()) {
    size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    // The colon must follow the name directly, so "Content-ID" does not match a longer header name
    // that starts the same way. The first match wins.
    if (iequals_prefix(line, name) && line.size() > name.size() && line[name.size()] == ':') {
      return detail::trim_spaces(line.substr(name.size() + 1));
    }
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// Gives abc for both multipart/mixed; boundary=abc; x=1 and the quoted form boundary="abc". Other
// content types, and a missing or empty boundary, give nothing.
std::optional<std::string> boundary_of(std::string_view content_type) {
  if (!iequals_prefix(detail::trim_spaces(content_type), "multipart/")) return std::nullopt;
  size_t at = std::string_view::npos;
  for (size_t i = 0; i + 9 <= content_type.size(); ++i) {
    if (iequals_prefix(content_type.substr(i), "boundary=")) {
      at = i + 9;
      break;
    }
  }
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view value = content_type.substr(at);
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    // If the closing quote is missing, find returns npos and the rest of the text is taken.
    value = value.substr(0, value.find('"'));
  } else {
    value = value.substr(0, value.find(';'));
  }
  value = detail::trim_spaces(value);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

void read_part(std::string_view part, BatchResult& result) {
  auto [outer, inner] = split_headers(part);
  auto content_id = header_value(outer, "Content-ID");
  // A part without an id, or below without a status line, is left out of both maps, so an id that
  // was sent can be absent from the result.
  if (!content_id) return;
  std::string_view id = *content_id;
  // "<response-a1>" becomes "a1", the id that was sent; the brackets and the prefix are each
  // optional.
  if (!id.empty() && id.front() == '<') id.remove_prefix(1);
  if (!id.empty() && id.back() == '>') id.remove_suffix(1);
  if (id.substr(0, 9) == "response-") id.remove_prefix(9);

  // The inner answer: "HTTP/1.1 200 OK", its headers, an empty line, the body.
  auto [status_and_headers, body] = split_headers(inner);
  std::string_view status_line = status_and_headers.substr(0, status_and_headers.find('\n'));
  size_t space = status_line.find(' ');
  if (!iequals_prefix(status_line, "HTTP/") || space == std::string_view::npos) return;
  // Reads the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404. Text
  // that is no number gives 0 and so counts as a failure. The copy supplies the terminator strtol
  // needs.
  long status = std::strtol(std::string(status_line.substr(space + 1, 3)).c_str(), nullptr, 10);
  body = detail::trim_spaces(body);
  if (status >= 200 && status < 300) {
    result.successes.emplace(std::string(id), std::string(body));
  } else {
    result.failures.emplace(std::string(id),
                            GoogleError::from_answer(status, body, header_value(status_and_headers, "Retry-After")));
  }
}

// Where the next delimiter at or after `from` starts: "--" + boundary at the start of a line
// (the body's first or one after a line feed). The same text inside a line is a part's content.
size_t find_delimiter(std::string_view body, std::string_view delimiter, size_t from) {
  for (size_t at = body.find(delimiter, from); at != std::string_view::npos; at = body.find(delimiter, at + 1)) {
    if (at == 0 || body[at - 1] == '\n') return at;
  }
  return std::string_view::npos;
}

}  // namespace

// The boundary must be one that, after "--", starts no line inside a part's JSON body, or decoding
// would cut there.
EncodedBatch encode_batch(const std::vector<BatchPart>& parts, std::string boundary) {
  EncodedBatch batch;
  batch.boundary = std::move(boundary);
  batch.content_type = "multipart/mixed; boundary=" + batch.boundary;
  std::string& body = batch.body;
  for (const BatchPart& part : parts) {
    body += "--" + batch.boundary + "\r\n";
    body += "Content-Type: application/http\r\n";
    body += "Content-ID: <" + part.id + ">\r\n\r\n";
    body += part.query.method + " " + part.query.path_and_query() + " HTTP/1.1\r\n";
    if (part.query.json_body) {
      body += "Content-Type: application/json; charset=UTF-8\r\n";
      // Counts the JSON bytes only; the line break after them belongs to the delimiter that
      // follows.
      body += "Content-Length: " + std::to_string(part.query.json_body->size()) + "\r\n\r\n";
      body += *part.query.json_body;
      body += "\r\n";
    } else {
      // Ends the request's headers, since no body follows.
      body += "\r\n";
    }
  }
  body += "--" + batch.boundary + "--\r\n";
  return batch;
}

// Gives nothing only when the content type has no boundary; a body without delimiters gives an
// empty result.
std::optional<BatchResult> decode_batch(std::string_view content_type, std::string_view body) {
  auto boundary = boundary_of(content_type);
  if (!boundary) return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  BatchResult result;
  size_t at = find_delimiter(body, delimiter, 0);
  while (at != std::string_view::npos) {
    size_t start = at + delimiter.size();
    if (body.substr(start, 2) == "--") break;  // the closing delimiter
    size_t next = find_delimiter(body, delimiter, start);
    // Without a further delimiter the last part runs to the end of the body, so an answer lacking
    // its closing delimiter still yields that part.
    std::string_view part = body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    read_part(detail::trim_spaces(part), result);
    at = next;
  }
  return result;
}

}  // namespace nova::google
