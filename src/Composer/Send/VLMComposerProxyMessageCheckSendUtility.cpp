/*
 * Runs the pre-send checks as a chain of callbacks that ends in one completion. A check with
 * nothing to ask calls the next one directly; otherwise the rest of the chain is packed into the
 * alert's answer. Message, ask function and completion are copied into those callbacks, so the
 * chain can wait for an answer without an object that keeps its state.
 */
#include "Composer/Send/VLMComposerProxyMessageCheckSendUtility.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/UI/Alert.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <glib.h>

#include <utility>

namespace {

using Utility = VLMComposerProxyMessageCheckSendUtility;

// Asks; the first button calls `go_on`, any other answer ends the chain with false.
void ask_then(const Utility::Ask& ask, std::string message, std::string detail, std::vector<std::string> buttons,
              std::function<void()> go_on, Utility::Completion completion) {
  nova::ui::AlertContent content;
  content.message = std::move(message);
  content.detail = std::move(detail);
  content.buttons = std::move(buttons);
  content.style = nova::ui::AlertStyle::warning;
  // The continuation holds its own copy of the completion, so each answer takes just one of the
  // two paths. An answer of -1, for no button, lands in the stopping branch.
  ask(content, [go_on = std::move(go_on), completion = std::move(completion)](int button) {
    if (button == 0) {
      go_on();
    } else {
      completion(false);
    }
  });
}

// The localised form of a text with one "%s", filled with `value`.
std::string localized_with(const char* format, const std::string& value) {
  // Only the first "%s" is replaced, by joining strings, so percent signs in the value stay as
  // they are. A translation without the placeholder is returned without the value.
  const std::string localized = vlm_localized(format);
  const auto at = localized.find("%s");
  if (at == std::string::npos) return localized;
  return localized.substr(0, at) + value + localized.substr(at + 2);
}

}  // namespace

VLMComposerProxyMessageCheckSendUtility::Ask VLMComposerProxyMessageCheckSendUtility::sheet_on(
    const std::shared_ptr<VLMViewController>& composer) {
  // Held weakly, so a stored ask function does not keep a closed composer alive. The window is
  // looked up at each question, not when this function is made.
  std::weak_ptr<VLMViewController> weak = composer;
  return [weak](const nova::ui::AlertContent& content, nova::ui::AlertCompletion answer) {
    const auto shown = weak.lock();
    Gtk::Window* window = shown && shown->is_view_loaded() ? shown->window() : nullptr;
    if (!window) {
      // Answering at once ends the chain with false; returning silently would leave the completion
      // uncalled.
      answer(-1);
      return;
    }
    nova::ui::show_alert(content, window, std::move(answer));
  };
}

std::size_t VLMComposerProxyMessageCheckSendUtility::recipients_count(const VLMComposerMessageProtocol& message) {
  std::size_t count = 0;
  // An address entered in two fields counts twice, which does not matter to check_recipients: it
  // only tells zero from more.
  for (const recipient_type type : {recipient_type::to, recipient_type::cc, recipient_type::bcc})
    count += message.recipients_of_type(type).size();
  return count;
}

std::int64_t VLMComposerProxyMessageCheckSendUtility::attachments_size(VLMComposerMessageProtocol& message) {
  std::int64_t total = 0;
  for (const VLMComposerAttachment& attachment : message.attachments()) total += attachment.size;
  return total;
}

std::string VLMComposerProxyMessageCheckSendUtility::attachments_size_text(std::int64_t bytes) {
  // A negative total is clamped first, because the unsigned cast would turn it into a huge size.
  // The string from g_format_size belongs to the caller, hence the g_free.
  char* formatted = g_format_size(static_cast<guint64>(bytes < 0 ? 0 : bytes));
  const std::string size = formatted ? formatted : "";
  g_free(formatted);
  return localized_with("Attachments size is %s. Are you sure you want to send this message?", size);
}

void VLMComposerProxyMessageCheckSendUtility::check_recipients(const Message& message, const Ask& ask,
                                                                Completion completion) {
  // The later checks use the message without testing it, so a caller that enters the chain further
  // down must pass one.
  if (!message) {
    completion(false);
    return;
  }
  if (recipients_count(*message) > 0) {
    check_confirm_sender(message, ask, std::move(completion));
    return;
  }
  // The only answer stops.
  ask_then(ask, vlm_localized("No recipients"), vlm_localized("Please specify at least one recipient."),
      {vlm_localized("Dismiss")}, [completion] { completion(false); }, completion);
}

void VLMComposerProxyMessageCheckSendUtility::check_confirm_sender(const Message& message, const Ask& ask,
                                                                    Completion completion) {
  const std::optional<std::string> choice = VLMPreferenceData::shared().get_text(vlm_pref::default_sender);
  // Any other stored choice, or none at all, skips the question.
  if (!choice || *choice != vlm_pref::sender_ask) {
    check_empty_subject(message, ask, std::move(completion));
    return;
  }
  const auto& account = message->sender().account_shadow;
  const std::string mail = account ? account->mail : std::string();
  ask_then(ask, vlm_localized("Confirm Sender"), localized_with("This message will be sent with %s", mail),
      {vlm_localized("Confirm"), vlm_localized("Cancel")},
      [message, ask, completion] { after_confirm_sender(message, ask, completion); }, completion);
}

void VLMComposerProxyMessageCheckSendUtility::after_confirm_sender(const Message& message, const Ask& ask,
                                                                    Completion completion) {
  check_empty_subject(message, ask, std::move(completion));
}

void VLMComposerProxyMessageCheckSendUtility::check_empty_subject(const Message& message, const Ask& ask,
                                                                   Completion completion) {
  if (!message->subject().empty()) {
    check_attachments_size(message, ask, std::move(completion));
    return;
  }
  ask_then(ask, vlm_localized("Empty Subject"), vlm_localized("Your message has an empty subject."),
      {vlm_localized("Send Anyway"), vlm_localized("Dismiss")},
      [message, ask, completion] { check_attachments_size(message, ask, completion); }, completion);
}

void VLMComposerProxyMessageCheckSendUtility::check_attachments_size(const Message& message, const Ask& ask,
                                                                      Completion completion) {
  // No attachments means the last check is passed without adding up sizes.
  if (message->attachments().empty()) {
    completion(true);
    return;
  }
  const std::int64_t total = attachments_size(*message);
  log_verbose("check_attachments size " + std::to_string(total));
  // The limit itself still passes: 4,999,999 bytes go through, while two attachments of 2,500,000
  // bytes add up to 5,000,000 and are asked about.
  if (total <= attachments_size_limit) {
    completion(true);
    return;
  }
  ask_then(ask, vlm_localized("Attachments size"), attachments_size_text(total),
      {vlm_localized("Send Anyway"), vlm_localized("Dismiss")}, [completion] { completion(true); }, completion);
}
