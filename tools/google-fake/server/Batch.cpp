/*
 * Converts between a multipart/mixed batch body and single API calls. parse_batch cuts the body at
 * its boundary, splits each part into part headers and an embedded HTTP request, and hands that
 * request to parse_inner_request, which builds the ApiRequest. compose_batch does the reverse for
 * the answers, tying each to its request by content id. A malformed part throws bad_request and so
 * rejects the whole batch.
 */
#include "server/Batch.h"

#include "core/Encoding.h"

namespace nova::google_fake {

namespace {

// Splits "head<blank line>rest" at the first empty line (CRLF or LF line ends).
std::pair<std::string, std::string> split_head(const std::string& text) {
  const auto crlf = text.find("\r\n\r\n");
  const auto lf = text.find("\n\n");
  // The earlier blank line wins, so a head with LF line ends is split correctly even when its body
  // holds a CRLF blank line further on. Without a blank line the whole text is head.
  if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
    return {text.substr(0, crlf), text.substr(crlf + 4)};
  }
  if (lf != std::string::npos) return {text.substr(0, lf), text.substr(lf + 2)};
  return {text, {}};
}

// Blank lines in between are kept, but a final line end adds no empty line: "a\r\nb\n" gives "a"
// and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

HeaderList parse_headers(const std::vector<std::string>& lines, std::size_t first) {
  HeaderList headers;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const auto& line = lines[i];
    // A line that starts with a space or tab continues the header before it and is joined to it
    // with one space.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !headers.empty()) {
      headers.back().second += " " + trim(line);
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return headers;
}

// The first match wins, and a missing header looks the same as an empty one.
std::string header_of(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (iequals(key, name)) return value;
  }
  return {};
}

ApiRequest parse_inner_request(const std::string& text) {
  const auto [head, body] = split_head(text);
  const auto lines = lines_of(head);
  std::size_t first = 0;
  while (first < lines.size() && trim(lines[first]).empty()) ++first;
  if (first >= lines.size()) throw bad_request("A batch part holds no request");
  const std::string request_line = trim(lines[first]);
  const auto space = request_line.find(' ');
  if (space == std::string::npos) throw bad_request("Bad request line in a batch part: " + request_line);
  ApiRequest request;
  request.method = request_line.substr(0, space);
  std::string target = trim(request_line.substr(space + 1));
  // Drops the protocol version: "/a?q=x HTTP/1.1" becomes "/a?q=x".
  if (const auto version = target.rfind(" HTTP/"); version != std::string::npos) target.resize(version);
  if (const auto scheme = target.find("://"); scheme != std::string::npos) {  // an absolute URL
    const auto path = target.find('/', scheme + 3);
    target = path == std::string::npos ? "/" : target.substr(path);
  }
  const auto question = target.find('?');
  request.path = target.substr(0, question);
  request.query = question == std::string::npos ? std::string() : target.substr(question + 1);
  request.params = parse_query(request.query);
  request.headers = parse_headers(lines, first + 1);
  request.body = body;
  const std::string length = header_of(request.headers, "Content-Length");
  // Digits alone, and at most nine of them, keep stoul from throwing. The length can shorten the
  // body but not extend it: "abc\r\n" with length 3 becomes "abc".
  if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos && length.size() < 10) {
    const auto size = static_cast<std::size_t>(std::stoul(length));
    if (size < request.body.size()) request.body.resize(size);
  } else {
    // Without a usable length, trailing line ends are taken as part of the multipart framing and
    // removed.
    while (!request.body.empty() && (request.body.back() == '\n' || request.body.back() == '\r'))
      request.body.pop_back();
  }
  return request;
}

}  // namespace

// The parameter name is looked for in a lower-cased copy, but the value is cut from the original
// because boundaries are case-sensitive. A quoted value may hold a semicolon: boundary="aB;c"
// gives aB;c, while an unquoted one ends at the semicolon.
std::string multipart_boundary(const std::string& content_type) {
  const std::string lower = ascii_lower(content_type);
  const auto at = lower.find("boundary=");
  if (at == std::string::npos) return {};
  std::string value = content_type.substr(at + 9);
  if (!value.empty() && value.front() == '"') {
    const auto close = value.find('"', 1);
    return value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return trim(value.substr(0, value.find(';')));
}

std::vector<BatchPart> parse_batch(const ApiRequest& batch) {
  const std::string content_type = batch.header("Content-Type").value_or("");
  if (ascii_lower(content_type).rfind("multipart/mixed", 0) != 0) {
    throw bad_request("A batch request is multipart/mixed");
  }
  const std::string boundary = multipart_boundary(content_type);
  if (boundary.empty()) throw bad_request("The multipart/mixed batch has no boundary");
  const std::string delimiter = "--" + boundary;
  const std::string& body = batch.body;

  std::vector<BatchPart> parts;
  // A delimiter counts at the very start of the body or after a line end; text before the first
  // one is skipped.
  std::size_t pos = body.rfind(delimiter, 0) == 0 ? 0 : body.find("\n" + delimiter);
  if (pos == std::string::npos) throw bad_request("The batch body holds no part");
  if (pos != 0) pos += 1;
  for (;;) {
    pos += delimiter.size();
    if (body.compare(pos, 2, "--") == 0) break;  // the closing delimiter
    const auto line_end = body.find('\n', pos);
    if (line_end == std::string::npos) break;
    const std::size_t start = line_end + 1;
    auto next = body.find("\n" + delimiter, start);
    if (next == std::string::npos) throw bad_request("The batch body does not end with its closing delimiter");
    std::size_t end = next;
    // The line end before a delimiter belongs to the delimiter, so a CR there is not part of the
    // content. The comparison with start protects an empty part.
    if (end > start && body[end - 1] == '\r') --end;
    const std::string part = body.substr(start, end - start);
    const auto [head, inner] = split_head(part);
    const HeaderList headers = parse_headers(lines_of(head), 0);
    std::string id = header_of(headers, "Content-ID");
    // The id is kept bare, so "<item1>" is stored as "item1"; compose_batch adds brackets again.
    // The size test keeps front and back off an empty id.
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
    parts.push_back({id, parse_inner_request(inner)});
    // Steps over the line feed, so the next pass starts on the delimiter itself.
    pos = next + 1;
  }
  return parts;
}

// Answers are written in the order given, and an empty list yields just the closing delimiter. The
// boundary must not occur in a response body, as nothing here checks for it.
std::string compose_batch(const std::vector<std::pair<std::string, ApiResponse>>& answers,
                          const std::string& boundary) {
  std::string out;
  for (const auto& [content_id, response] : answers) {
    out += "--" + boundary + "\r\nContent-Type: application/http\r\n";
    if (!content_id.empty()) out += "Content-ID: <response-" + content_id + ">\r\n";
    out += "\r\nHTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    if (!response.body.empty()) {
      out += "Content-Type: " + response.content_type + "\r\n";
      // Counts the body's bytes without the CRLF written after it, which belongs to the next
      // delimiter.
      out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    out += "\r\n" + response.body + "\r\n";
  }
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace nova::google_fake
