// An HTTP client for the tests, over cpp-httplib: JSON calls with a bearer token, the test
// controls of google-fake, and an encoder and decoder of Google's batch format of its own.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nova::test {

struct Reply {
  bool transport_error = false;
  int status = 0;
  std::string body;
  httplib::Headers headers;
  nlohmann::json json;  // the parsed body, null when it is not JSON

  std::string header(const std::string& name) const;
};

struct BatchCall {
  std::string content_id;
  std::string method;
  std::string path;  // with its query
  std::optional<nlohmann::json> body;
  std::optional<std::string> authorization;  // a header of the part's own
};

struct BatchAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
  nlohmann::json json;
};

class GoogleClient {
 public:
  GoogleClient(std::string host, int port);

  Reply get(const std::string& path, const std::string& token = {});
  Reply del(const std::string& path, const std::string& token = {});
  Reply send_json(const std::string& method, const std::string& path, const nlohmann::json& body,
                  const std::string& token = {});
  Reply send(const std::string& method, const std::string& path, const std::string& body,
             const std::string& content_type, const httplib::Headers& headers = {});
  Reply post_form(const std::string& path, const httplib::Params& form);

  // Controls.
  void reset();
  std::string token_for(const std::string& account);
  nlohmann::json control(const std::string& method, const std::string& path, const nlohmann::json& body = {});

  // One batch request; the answers keyed by the Content-ID of the calls (without "response-").
  Reply batch(const std::vector<BatchCall>& calls, const std::string& token,
              std::map<std::string, BatchAnswer>& answers, const std::string& endpoint = "/batch/gmail/v1");

 private:
  httplib::Client client_;
};

std::string encode_batch(const std::vector<BatchCall>& calls, const std::string& boundary);
// Throws std::runtime_error for a body that is not a well-formed batch answer.
std::map<std::string, BatchAnswer> decode_batch(const std::string& body, const std::string& content_type);

std::optional<std::string> base64url_decode(const std::string& text);
std::string base64url_encode(const std::string& bytes);
std::string read_bytes(const std::string& path);
// The value of a query parameter in a URL, percent-decoded.
std::optional<std::string> query_value(const std::string& url, const std::string& name);

}  // namespace nova::test
