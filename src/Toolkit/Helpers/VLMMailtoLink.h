// A mailto link read into its recipients and subject (RFC 6068): the addresses of the path and
// of the "to" field go to `to`, "cc" and "bcc" to theirs, percent escapes decoded, empty
// entries dropped; other fields are ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct VLMMailtoLink {
  std::vector<std::string> to;
  std::vector<std::string> cc;
  std::vector<std::string> bcc;
  std::string subject;

  // Nothing when the text is not a mailto URI or holds an escape that does not decode.
  static std::optional<VLMMailtoLink> parse(const std::string& uri);
};
