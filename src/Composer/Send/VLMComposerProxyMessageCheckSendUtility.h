// The four questions asked before a composer sends: recipients, the sender (only when the user
// asked to confirm it), an empty subject and large attachments. Each check may stop the send
// with a warning alert (the first button goes on, any other answer stops) and otherwise hands
// over to the next; the last one ends in the completion. The alerts are asked through `Ask`:
// for a composer, sheet_on shows them as sheets on its window, and a composer whose view is in
// no window cannot show one, so a check that would ask stops. Main thread only.
#pragma once

#include "Drafts/Model/VLMComposerMessageProtocol.h"
#include "Platform/UI/Alert.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class VLMViewController;

class VLMComposerProxyMessageCheckSendUtility {
 public:
  // True: go on sending.
  using Completion = std::function<void(bool)>;
  using Message = std::shared_ptr<VLMComposerMessageProtocol>;
  // Shows one alert and hands over the index of the pressed button (0 the first, -1 none).
  using Ask = std::function<void(const nova::ui::AlertContent& content, nova::ui::AlertCompletion answer)>;

  // Warning sheets on the composer's window, while it has one; otherwise every answer is -1.
  static Ask sheet_on(const std::shared_ptr<VLMViewController>& composer);

  // Attachments adding up to more than this many bytes are asked about.
  static constexpr std::int64_t attachments_size_limit = 4'999'999;

  // The whole chain, starting with the recipients.
  static void check_recipients(const Message& message, const Ask& ask, Completion completion);
  static void check_confirm_sender(const Message& message, const Ask& ask, Completion completion);
  static void after_confirm_sender(const Message& message, const Ask& ask, Completion completion);
  static void check_empty_subject(const Message& message, const Ask& ask, Completion completion);
  static void check_attachments_size(const Message& message, const Ask& ask, Completion completion);

  // The mail, cc and bcc addresses together (reply-to is no recipient).
  static std::size_t recipients_count(const VLMComposerMessageProtocol& message);
  // Every attachment's size in bytes, inline and not.
  static std::int64_t attachments_size(VLMComposerMessageProtocol& message);
  // "Attachments size is <size>. Are you sure you want to send this message?", the size as the
  // desktop writes byte counts.
  static std::string attachments_size_text(std::int64_t bytes);
};
