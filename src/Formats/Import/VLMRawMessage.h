// A message read from a file on disk (a MIME message or a TNEF stream), before it is stored:
// its addresses, date, subject, bodies and attachment files written to temporary folders.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class VLMRawAddress {
 public:
  std::string mail;
  std::string name;  // may be empty
};

class VLMRawAttachment {
 public:
  std::string name;  // the file name
  std::optional<std::string> content_id;
  std::int64_t size = 0;
  std::filesystem::path local_url;  // the file written to a temporary folder
  bool is_internal = false;         // shown inside the body rather than apart
};

class VLMRawMessage {
 public:
  std::optional<VLMRawAddress> from;
  std::vector<VLMRawAddress> to;
  std::vector<VLMRawAddress> cc;
  std::vector<VLMRawAddress> bcc;
  std::vector<VLMRawAddress> reply_to;
  std::chrono::system_clock::time_point date = std::chrono::system_clock::now();
  std::string subject;
  std::string text;
  std::string html;
  std::vector<VLMRawAttachment> attachments;
};
