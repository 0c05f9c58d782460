/*
 * Sends HTTP requests and turns each outcome into a Reply, so that a failed connection is data and
 * not an exception. Calls with a JSON body go through send, which picks the verb; reset, token_for
 * and control build on it and throw when the status is not 200. For a batch, the calls are packed
 * into one multipart body and the answer is taken apart again by a decoder that is strict about
 * framing. The free functions at the end convert base64url, read files and pick query parameters,
 * and share no state with the client.
 */
#include "support/GoogleClient.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace nova::test {

using nlohmann::json;

// Header names compare without regard to case in httplib::Headers. A missing header and an empty
// one both give an empty string.
std::string Reply::header(const std::string& name) const {
  const auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

namespace {

// A false Result means no response arrived: status then stays 0 and json null, so transport_error
// is what tells this apart from an odd answer.
Reply to_reply(const httplib::Result& result) {
  Reply reply;
  if (!result) {
    reply.transport_error = true;
    return reply;
  }
  reply.status = result->status;
  reply.body = result->body;
  reply.headers = result->headers;
  // The false turns exceptions off. A body that is not JSON, an empty one included, parses to a
  // discarded value, which becomes null here; a body of the literal null looks the same.
  reply.json = json::parse(reply.body, nullptr, false);
  if (reply.json.is_discarded()) reply.json = nullptr;
  return reply;
}

// Without a token there is no Authorization header at all, not an empty bearer value, so leaving
// the argument out makes an unauthenticated call.
httplib::Headers auth(const std::string& token) {
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + token}};
}

std::string trim_copy(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Blank text must return early, since substr throws for a start of npos. Otherwise " a b\r" has
  // first 1 and last 3, which gives the three characters "a b".
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Returns -1 for a character that is no hex digit; query_value checks for it before it combines
// two digits.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

GoogleClient::GoogleClient(std::string host, int port) : client_(host, port) {
  // Seconds. A call that runs out of time comes back as a transport error, not as a status.
  client_.set_connection_timeout(10);
  client_.set_read_timeout(60);
  client_.set_write_timeout(60);
  // A connection per call: the service closes a connection idle for a second, and a call that
  // went out on one just being closed would fail without an answer.
  client_.set_keep_alive(false);
  // Small writes go out at once instead of waiting for an acknowledgement of earlier ones.
  client_.set_tcp_nodelay(true);
}

Reply GoogleClient::get(const std::string& path, const std::string& token) {
  return to_reply(client_.Get(path, auth(token)));
}

Reply GoogleClient::del(const std::string& path, const std::string& token) {
  return to_reply(client_.Delete(path, auth(token)));
}

// A null body is sent as the text null here, while control sends an empty object for it. dump()
// throws for a string that is not valid UTF-8, before any request is made.
Reply GoogleClient::send_json(const std::string& method, const std::string& path, const json& body,
                              const std::string& token) {
  httplib::Headers headers = auth(token);
  return send(method, path, body.dump(), "application/json", headers);
}

// The method must be in upper case exactly as listed; another name throws and sends nothing.
Reply GoogleClient::send(const std::string& method, const std::string& path, const std::string& body,
                         const std::string& content_type, const httplib::Headers& headers) {
  if (method == "POST") return to_reply(client_.Post(path, headers, body, content_type));
  if (method == "PUT") return to_reply(client_.Put(path, headers, body, content_type));
  if (method == "PATCH") return to_reply(client_.Patch(path, headers, body, content_type));
  if (method == "DELETE") return to_reply(client_.Delete(path, headers, body, content_type));
  // A GET goes out without body and content_type, whatever was passed.
  if (method == "GET") return to_reply(client_.Get(path, headers));
  throw std::invalid_argument("unknown method " + method);
}

// httplib encodes the pairs and sets the form content type itself.
Reply GoogleClient::post_form(const std::string& path, const httplib::Params& form) {
  return to_reply(client_.Post(path, form));
}

void GoogleClient::reset() {
  const Reply reply = send("POST", "/_fake/reset", "{}", "application/json");
  // A transport error has status 0 and so throws here too, with nothing after the colon.
  if (reply.status != 200) throw std::runtime_error("reset failed: " + reply.body);
}

std::string GoogleClient::token_for(const std::string& account) {
  const json reply = control("POST", "/_fake/tokens", {{"account", account}});
  // at() throws when the key is missing, and the conversion throws when the value is not a string.
  return reply.at("access_token");
}

// Neither branch sends a token. The result is null when a 200 answer is not JSON.
json GoogleClient::control(const std::string& method, const std::string& path, const json& body) {
  const Reply reply =
      method == "GET" ? get(path) : send(method, path, body.is_null() ? "{}" : body.dump(), "application/json");
  if (reply.status != 200)
    throw std::runtime_error(method + " " + path + " answered " + std::to_string(reply.status) + ": " + reply.body);
  return reply.json;
}

// The token goes on the outer request; a part has an Authorization header only when its BatchCall
// sets one. A status other than 200 is returned for the test to inspect, while a 200 with a
// malformed body throws.
Reply GoogleClient::batch(const std::vector<BatchCall>& calls, const std::string& token,
                          std::map<std::string, BatchAnswer>& answers, const std::string& endpoint) {
  // A fixed boundary cannot clash with a JSON body: dump() writes it on one line, and no JSON text
  // begins with two dashes.
  const std::string boundary = "test_batch_boundary";
  Reply reply =
      send("POST", endpoint, encode_batch(calls, boundary), "multipart/mixed; boundary=" + boundary, auth(token));
  // Cleared before the status check, so that a failed batch does not leave the answers of an
  // earlier one.
  answers.clear();
  if (reply.status == 200) answers = decode_batch(reply.body, reply.header("Content-Type"));
  return reply;
}

std::string encode_batch(const std::vector<BatchCall>& calls, const std::string& boundary) {
  std::string out;
  for (const auto& call : calls) {
    // A part has two heads: this MIME one, closed by its blank line, then the request line and
    // headers of the inner HTTP request.
    out += "--" + boundary + "\r\nContent-Type: application/http\r\nContent-ID: <" + call.content_id + ">\r\n\r\n";
    out += call.method + " " + call.path + " HTTP/1.1\r\n";
    if (call.authorization) out += "Authorization: " + *call.authorization + "\r\n";
    if (call.body) {
      const std::string body = call.body->dump();
      // The length counts the bytes of the dumped body; the CRLF after it leads into the next
      // delimiter and is not counted.
      out += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body +
             "\r\n";
    } else {
      out += "\r\n";
    }
  }
  // An empty list of calls yields just this closing line.
  out += "--" + boundary + "--\r\n";
  return out;
}

// Walks from delimiter to delimiter. Each part is cut out whole and split at its first blank line
// into MIME head and HTTP message, which is split the same way into head and body.
std::map<std::string, BatchAnswer> decode_batch(const std::string& body, const std::string& content_type) {
  const auto at = content_type.find("boundary=");
  if (content_type.rfind("multipart/mixed", 0) != 0 || at == std::string::npos) {
    throw std::runtime_error("not a multipart/mixed answer: " + content_type);
  }
  // The boundary is the rest of the header value after the nine characters of "boundary=", so it
  // has to be unquoted and the last parameter.
  const std::string delimiter = "--" + content_type.substr(at + 9);
  std::map<std::string, BatchAnswer> answers;
  std::size_t pos = body.find(delimiter);
  if (pos != 0) throw std::runtime_error("the answer does not start with its delimiter");
  for (;;) {
    pos += delimiter.size();
    // Two dashes after a delimiter mark the closing one, and what follows is not read. pos is at
    // most body.size(), so compare does not throw; a body cut off here fails the next check.
    if (body.compare(pos, 2, "--") == 0) break;
    if (body.compare(pos, 2, "\r\n") != 0) throw std::runtime_error("a delimiter line does not end with CRLF");
    const std::size_t start = pos + 2;
    // The CRLF before a delimiter belongs to the delimiter, so it is searched for along with it
    // and kept out of the part.
    const std::size_t next = body.find("\r\n" + delimiter, start);
    if (next == std::string::npos) throw std::runtime_error("no closing delimiter");
    const std::string part = body.substr(start, next - start);
    const auto head_end = part.find("\r\n\r\n");
    if (head_end == std::string::npos) throw std::runtime_error("a part without headers");
    std::string content_id;
    std::istringstream head(part.substr(0, head_end));
    for (std::string line; std::getline(head, line);) {
      // getline splits at the line feed only and leaves the carriage return.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("Content-ID:", 0) == 0) content_id = trim_copy(line.substr(11));
    }
    // An empty id fails the first test, so back() is never called on an empty string.
    if (content_id.rfind("<response-", 0) != 0 || content_id.back() != '>') {
      throw std::runtime_error("a part without a response Content-ID: " + content_id);
    }
    // Strips the ten characters of "<response-" and the closing ">": "<response-a>" has size 12,
    // so one character is kept, "a", the id the call was sent with.
    content_id = content_id.substr(10, content_id.size() - 11);
    const std::string http = part.substr(head_end + 4);
    const auto inner_end = http.find("\r\n\r\n");
    if (inner_end == std::string::npos) throw std::runtime_error("a part without an HTTP head");
    BatchAnswer answer;
    std::istringstream inner(http.substr(0, inner_end));
    std::string status_line;
    std::getline(inner, status_line);
    if (status_line.rfind("HTTP/1.1 ", 0) != 0) throw std::runtime_error("bad status line: " + status_line);
    // The status code follows the nine characters of "HTTP/1.1 ".
    answer.status = std::stoi(status_line.substr(9, 3));
    for (std::string line; std::getline(inner, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto colon = line.find(':');
      // Split at the first colon, so a value may contain more of them. This map is case-sensitive,
      // unlike Reply's headers, and a repeated name keeps its last value.
      if (colon != std::string::npos) answer.headers[line.substr(0, colon)] = trim_copy(line.substr(colon + 1));
    }
    answer.body = http.substr(inner_end + 4);
    // Cuts off bytes after the declared body: with a length of 2, "{}\r\n" becomes "{}".
    if (answer.headers.count("Content-Length")) {
      const auto length = std::stoul(answer.headers["Content-Length"]);
      if (length > answer.body.size()) throw std::runtime_error("a part shorter than its Content-Length");
      answer.body.resize(length);
    }
    answer.json = json::parse(answer.body, nullptr, false);
    if (answer.json.is_discarded()) answer.json = nullptr;
    if (!answers.emplace(content_id, std::move(answer)).second)
      throw std::runtime_error("two answers for " + content_id);
    // Steps over the CRLF to put pos on the delimiter, as the top of the loop expects. With
    // delimiter "--b" and body "--b\r\nX\r\n--b--", start is 5, next is 6 and pos becomes 8.
    pos = next + 2;
  }
  return answers;
}

// Padding is optional, and decoding stops at the first "=". Leftover bits that do not fill a byte
// are dropped: "TWE" carries 18 bits, giving "Ma" and two spare ones.
std::optional<std::string> base64url_decode(const std::string& text) {
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '-')
      v = 62;
    else if (c == '_')
      v = 63;
    else if (c == '=')
      break;
    else
      return std::nullopt;  // the web-safe alphabet only
    // Old bits fall off the top of the unsigned buffer, which is harmless: fewer than 8 are
    // pending before each shift.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

std::string base64url_encode(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes above 127 from being sign-extended over their
    // neighbours.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += alphabet[(v >> shift) & 63];
  }
  // One or two bytes remain, padded to four characters: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  // An empty file sets only the failbit of out, and str() is still an empty string.
  out << in.rdbuf();
  return out.str();
}

std::optional<std::string> query_value(const std::string& url, const std::string& name) {
  const auto question = url.find('?');
  if (question == std::string::npos) return std::nullopt;
  std::optional<std::string> found;
  std::istringstream query(url.substr(question + 1));
  for (std::string pair; std::getline(query, pair, '&');) {
    const auto eq = pair.find('=');
    // The name is compared without decoding. With no "=", eq is npos and substr yields the whole
    // pair, so "a" and "a=" both give an empty value, while an absent name gives nothing.
    if (pair.substr(0, eq) != name) continue;
    const std::string raw = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // "%2F" becomes 2 * 16 + 15 = 47, a slash. A cut-off or non-hex escape stays as it is
      // written.
      if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
        value += static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]));
        i += 2;
      } else {
        value += raw[i] == '+' ? ' ' : raw[i];
      }
    }
    found = value;  // the last one wins, as the client reads it
  }
  return found;
}

}  // namespace nova::test
