// A MIME message parsed with GMime 3, and its top-level part. Parsing stops after the number of
// parts that MimeLimits allows.
#pragma once

#include "Platform/Mail/MimeBuilder.h"
#include "Platform/Mail/MimePart.h"

#include <chrono>
#include <vector>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GMimeMessage GMimeMessage;

namespace nova::mail {

// The address headers a message may carry.
enum class MimeAddressField { from, to, cc, bcc, reply_to };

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
  // The Date header's time; absent without a readable one.
  std::optional<std::chrono::system_clock::time_point> date() const;
  // The time after the last ";" of the topmost Received header; absent without a readable one.
  std::optional<std::chrono::system_clock::time_point> received_date() const;
  // The mailboxes of an address header in order, groups replaced by their members (so
  // "undisclosed-recipients:;" gives none); a mailbox the header names without an address has
  // an empty `mailbox`.
  std::vector<MimeAddress> addresses(MimeAddressField field) const;
  // True when the message has more parts than MimeLimits allow: reading stopped soon after the
  // limit, and the parts after that point (and the rest of the part it was in) are missing.
  bool part_limit_reached() const { return part_limit_reached_; }

 private:
  MimeMessage(std::shared_ptr<GMimeMessage> message, bool part_limit_reached)
      : message_(std::move(message)), part_limit_reached_(part_limit_reached) {}

  std::shared_ptr<GMimeMessage> message_;
  bool part_limit_reached_ = false;
};

}  // namespace nova::mail
