/*
 * Helpers that turn search queries into ids and checker results into test failures. The id lookups
 * encode the query and send it through ok(), so they run as the fixture's account. Failures are
 * non-fatal: the test goes on after them.
 */
#include "support/FakeTest.h"

namespace nova::test {

std::string url_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char would index outside `hex`. Encoding goes byte by byte: "é"
  // in UTF-8 becomes %C3%A9 and a space %20.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string FakeTest::message_id(const std::string& query) {
  const auto body = ok(gmail + "/messages?includeSpamTrash=true&q=" + url_encode(query));
  if (!body.contains("messages") || body["messages"].size() != 1) {
    ADD_FAILURE() << "the search " << query << " finds " << body.dump();
    // The empty id lets the caller go on, so later failures in the same test may only follow from
    // this one.
    return {};
  }
  return body["messages"][0]["id"];
}

std::string FakeTest::thread_id(const std::string& query) {
  const auto body = ok(gmail + "/messages?includeSpamTrash=true&q=" + url_encode(query));
  // Several hits are fine here, as the messages of a conversation share a thread; the first one
  // decides.
  if (!body.contains("messages") || body["messages"].empty()) {
    ADD_FAILURE() << "the search " << query << " finds nothing";
    return {};
  }
  return body["messages"][0]["threadId"];
}

void expect_shape(const DiscoveryChecker& checker, const std::string& method_id, const nlohmann::json& body,
                  const std::vector<std::string>& required) {
  for (const auto& problem : checker.check_response(method_id, body)) ADD_FAILURE() << method_id << ": " << problem;
  for (const auto& field : missing_fields(body, required)) ADD_FAILURE() << method_id << ": missing " << field;
}

}  // namespace nova::test
