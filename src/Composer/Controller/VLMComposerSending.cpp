// Sending a composer's message: the checks before it, the save that ends the editing, the send
// action, and what the user gets back when the save or the send fails (the window with its text,
// or the draft again in a new composer).
#include "Composer/Controller/VLMComposerViewController.h"

#include "Composer/Send/VLMComposerProxyMessageCheckSendUtility.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/Alert.h"
#include "Toolkit/Errors/VLMErrorUtility.h"

namespace {

// What a send's save asks for: the draft leaves the editor and Drafts once sent, attachments
// included; the send action, not an update, follows.
draft_save_flags send_request(std::int16_t send_archive) { return {1, send_archive, 1, 1, false}; }

// A draft whose send failed goes back to the user in a composer of its own.
void reopen_draft(nova::data::ObjectId draft) {
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  if (!stack || !draft) return;
  VLMShadowRef<VLMMessage> message;
  try {
    message = stack->perform_read([&](nova::data::Transaction& t) {
      const VLMMessage found = VLMMessage::cast(t.object(draft));
      return found ? VLMShadowRef<VLMMessage>(found) : VLMShadowRef<VLMMessage>();
    });
  } catch (const std::exception& error) {
    log_error(std::string("reopen_draft ") + error.what());
    return;
  }
  if (!message) return;
  VLMActionCommand command;
  command.action_type = vlm_action_type::editor;
  command.compose_message = message;
  VLMComposerViewController::run_action(std::move(command));
}

}  // namespace

void VLMComposerViewController::composer_send(std::int16_t send_archive) {
  if (nova::is_main_thread()) {
    start_send(send_archive);
    return;
  }
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak, send_archive] {
    if (auto self = std::dynamic_pointer_cast<VLMComposerViewController>(weak.lock())) self->start_send(send_archive);
  });
}

void VLMComposerViewController::start_send(std::int16_t send_archive) {
  if (sending) {
    log_warn("already sending");
    return;
  }
  const std::shared_ptr<VLMComposerMessageProtocol> message = composer_message();
  if (!message) {
    VLMErrorUtility::present_error(VLMError(draft_error::missing_composer_message), shared_from_this());
    return;
  }
  sending = true;
  using Checks = VLMComposerProxyMessageCheckSendUtility;
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  Checks::check_recipients(message, Checks::sheet_on(shared_from_this()), [weak, send_archive](bool ok) {
    if (auto self = std::dynamic_pointer_cast<VLMComposerViewController>(weak.lock())) self->checks_done(ok, send_archive);
  });
}

void VLMComposerViewController::checks_done(bool ok, std::int16_t send_archive) {
  if (!ok) {
    sending = false;
    return;
  }
  send_message(send_archive);
}

void VLMComposerViewController::send_message(std::int16_t send_archive) {
  log_verbose("composer_send send_and_archive " + std::to_string(send_archive));
  clean_composer();
  // The window goes at once; it is let go only once the message is stored, so that a failed save
  // can bring back what was typed.
  if (Gtk::Window* shown = composer_window()) shown->set_visible(false);
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  sync_then([self, send_archive] {
    self->save_draft(
        send_request(send_archive),
        [self](const DraftInfo& info, const std::optional<VLMError>& error) {
          // A failed local save is shown with the window it brings back.
          if (!info || error) return;
          self->send_draft_action(info);
        },
        [self](const std::optional<VLMError>& error) {
          if (!error) {
            self->close_window_now();
            return;
          }
          self->sending = false;
          self->reopen_after_failed_close(*error);
        });
  });
}

void VLMComposerViewController::send_draft_action(const DraftInfo& info) {
  if (!info) {
    VLMErrorUtility::present_error(VLMError(draft_error::missing_draft));
    return;
  }
  const nova::data::ObjectId draft = draft_monitor ? draft_monitor->object() : nova::data::ObjectId();
  VLMActionCommand command;
  command.action_type = vlm_action_type::send_draft;
  command.draft_info = info;
  // The composer lives until the send has answered; it is let go on the main thread.
  std::shared_ptr<VLMComposerViewController> keeper = shared_composer();
  command.block = [keeper, draft](const std::optional<VLMError>& error) mutable {
    nova::DispatchQueue::main()->async([held = std::move(keeper), draft, error] {
      if (!error) return;
      log_error("send_draft " + error->text());
      nova::ui::AlertContent content;
      content.message = vlm_localized("The message could not be sent");
      content.detail = error->localized_description();
      content.buttons = {vlm_localized("OK")};
      content.style = nova::ui::AlertStyle::warning;
      nova::ui::show_alert(content, nullptr);
      // The send put the draft back in Drafts; it opens again as it was.
      reopen_draft(draft);
    });
  };
  run_action(std::move(command));
}
