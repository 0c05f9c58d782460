// A MIME message parsed with GMime 3, and its top-level part.
#pragma once

#include "Platform/Mail/MimePart.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GMimeMessage GMimeMessage;

namespace nova::mail {

class MimeMessage {
 public:
  // Nothing when the bytes cannot be read as a message.
  static std::optional<MimeMessage> parse(std::string_view bytes);
  static std::optional<MimeMessage> parse_file(const std::filesystem::path& file);

  // The top-level part; absent for a message without a body.
  std::optional<MimePart> body() const;
  // The subject with its RFC 2047 encoded words decoded.
  std::optional<std::string> subject() const;
  // The first header of that name (compared without case), unfolded and decoded.
  std::optional<std::string> header(const std::string& name) const;

 private:
  explicit MimeMessage(std::shared_ptr<GMimeMessage> message) : message_(std::move(message)) {}

  std::shared_ptr<GMimeMessage> message_;
};

}  // namespace nova::mail
