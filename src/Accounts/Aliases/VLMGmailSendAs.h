// Gmail's send-as resource (users.settings.sendAs) and the answer of its list call, with every
// field optional as the API may leave any out. `smtpMsa` is not kept: a patch made from a
// resource read here leaves the relay settings as they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct VLMGmailSendAs {
  std::optional<std::string> sendAsEmail;
  std::optional<std::string> displayName;
  std::optional<std::string> replyToAddress;
  std::optional<std::string> signature;  // HTML
  std::optional<bool> isPrimary;
  std::optional<bool> isDefault;
  std::optional<bool> treatAsAlias;
  std::optional<std::string> verificationStatus;
};

struct VLMGmailSendAsList {
  std::optional<std::vector<VLMGmailSendAs>> sendAs;
};

namespace vlm_send_as {

// From the JSON text of an answer; text that is not JSON fails with the JSON reader's error.
VLMGmailSendAs from_json(const std::string& text);
VLMGmailSendAsList list_from_json(const std::string& text);
// The JSON text of the resource's present fields.
std::string to_json(const VLMGmailSendAs& send_as);

}  // namespace vlm_send_as
