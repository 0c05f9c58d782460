// The change of sender of an open composer, after the sender row made another account or alias
// the message's sender and the editor put its signature in the page: the page read into the
// message, the draft saved, the message copied into a new draft of that account (on
// composer_queue, while auto-save is off and the draft unobserved), the composer bound to the new
// draft and the old one deleted, locally too. Auto-save stops as soon as the change reaches the
// composer (and ticks already under way find the new sender and skip), so nothing is saved into
// the old draft under the new sender. A save or copy that fails puts the previous sender back
// everywhere and the composer keeps saving into the old draft.
#include "Composer/Controller/VLMComposerViewController.h"

#include "Composer/Sender/VLMComposerSenderPopUpBtnViewController.h"
#include "Composer/Sender/VLMComposerStoreRead.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Drafts/Save/VLMDraftChangeSenderDataOperation.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/Errors/VLMErrorUtility.h"

#include <utility>

namespace {

// The save before the copy: nothing more than the local save.
constexpr draft_save_flags change_sender_save{0, 0, 0, 0, false};

std::optional<VLMComposerRenderSender> render_sender_of(const VLMShadowRef<VLMAccount>& account) {
  return vlm_composer_read_store("change sender", [&](nova::data::Transaction& t) -> std::optional<VLMComposerRenderSender> {
    const VLMAccount stored = account.in(t);
    if (!stored) return std::nullopt;
    return VLMComposerRenderSender::with_account(stored);
  });
}

// The saved copy's attachments are bound to the new draft's records: the window's attachments of
// the same files take those records, so later saves keep them instead of making them again.
void adopt_saved_attachments(VLMComposerMessageProtocol& message, const VLMComposerProxyMessage& saved_copy) {
  for (VLMComposerAttachment& attachment : message.attachments()) {
    for (const VLMComposerAttachment& saved : saved_copy.attachments()) {
      if (saved.local_url == attachment.local_url && !saved.original_attachment_zguid.empty()) {
        attachment.original_attachment_zguid = saved.original_attachment_zguid;
        break;
      }
    }
  }
}

// The draft the composer is bound to, as a reference that outlives the monitor.
VLMShadowRef<VLMLocalMessage> monitored_draft(const std::shared_ptr<nova::data::ObjectMonitor>& monitor) {
  const nova::data::ObjectId id = monitor ? monitor->object() : nova::data::ObjectId();
  return vlm_composer_read_store("change sender", [&](nova::data::Transaction& t) {
    const VLMLocalMessage draft = id ? VLMLocalMessage::cast(t.object(id)) : VLMLocalMessage();
    return draft ? VLMShadowRef<VLMLocalMessage>(draft) : VLMShadowRef<VLMLocalMessage>();
  });
}

}  // namespace

void VLMComposerViewController::editor_did_change_sender(const std::optional<VLMError>& error,
                                                         const VLMShadowRef<VLMAccount>& account,
                                                         const VLMShadowRef<VLMAccount>& previous) {
  if (error) {
    log_error("editor_did_change_sender " + error->text());
    return;
  }
  if (!composer_message()) return;
  // From here until the copy is bound no tick may save: it would write the new sender into the
  // old draft and upload it under the new sender's authorization.
  auto_saving = true;
  set_auto_save(false);
  const std::shared_ptr<VLMComposerViewController> self = shared_composer();
  // The page holds the new signature: the save takes the page as it is now.
  sync_then([self, account, previous] {
    const auto& message = self->composer_message();
    if (!message) return;
    // The old draft keeps its own sender: it stays in that account's mailbox until it is deleted
    // there, with that account's authorization. The save takes its copy of the message at once.
    const VLMComposerRenderSender chosen = message->sender();
    const std::optional<VLMComposerRenderSender> before = previous ? render_sender_of(previous) : std::nullopt;
    if (before) message->set_sender(*before);
    self->save_draft(change_sender_save,
                     [self, account, previous](const DraftInfo&, const std::optional<VLMError>& saved) {
                       if (saved) {
                         log_error("editor_did_change_sender composer_save " + saved->text());
                         // The change cannot go on: the message stays with the old draft. On
                         // the next turn: a save can fail before save_draft returns, and the
                         // chosen sender is put back into the message only after that.
                         nova::DispatchQueue::main()->async([self, previous] {
                           self->restore_sender(previous, monitored_draft(self->draft_monitor));
                         });
                         return;
                       }
                       self->start_change_sender(account, previous);
                     });
    message->set_sender(chosen);
  });
}

void VLMComposerViewController::start_change_sender(const VLMShadowRef<VLMAccount>& account,
                                                    const VLMShadowRef<VLMAccount>& previous) {
  const VLMShadowRef<VLMLocalMessage> old_draft = monitored_draft(draft_monitor);
  auto_saving = true;
  set_auto_save(false);
  remove_draft_monitor();

  auto operation = std::make_shared<VLMDraftChangeSenderDataOperation>();
  operation->account = account;
  operation->draft = old_draft;
  operation->composer_message = copy_composer_message();
  if (!operation->composer_message) {
    VLMErrorUtility::present_error(VLMError(draft_error::missing_composer_message), shared_from_this());
    restore_sender(previous, old_draft);
    return;
  }
  std::shared_ptr<VLMComposerViewController> self = shared_composer();
  operation->set_complete_block([self, account, previous, old_draft](VLMBaseOperation& done) mutable {
    const std::optional<VLMError> error = done.error();
    const VLMValue result = done.result();
    const auto* made = result.get<VLMShadowRef<VLMLocalMessage>>();
    const VLMShadowRef<VLMLocalMessage> new_draft = made ? *made : VLMShadowRef<VLMLocalMessage>();
    const auto* change = dynamic_cast<VLMDraftChangeSenderDataOperation*>(&done);
    std::shared_ptr<VLMComposerProxyMessage> saved_copy = change ? change->composer_message : nullptr;
    // The composer is let go on the main thread only.
    nova::DispatchQueue::main()->async([self = std::move(self), account, previous, old_draft, error, new_draft,
                                        saved_copy = std::move(saved_copy)] {
      if (error) {
        log_error("start_change_sender " + error->text());
        VLMErrorUtility::present_error(*error, self);
        self->restore_sender(previous, old_draft);
        return;
      }
      if (!new_draft) {
        log_error("start_change_sender missing draft");
        VLMErrorUtility::present_error(VLMError(draft_error::missing_draft), self);
        self->restore_sender(previous, old_draft);
        return;
      }
      if (const auto& message = self->composer_message()) {
        if (auto sender = render_sender_of(account)) message->set_sender(std::move(*sender));
      }
      self->end_change_sender(new_draft, old_draft, saved_copy);
    });
  });
  composer_queue->add_operation(operation);
}

void VLMComposerViewController::end_change_sender(const VLMShadowRef<VLMLocalMessage>& new_draft,
                                                  const VLMShadowRef<VLMLocalMessage>& old_draft,
                                                  const std::shared_ptr<VLMComposerProxyMessage>& saved_copy) {
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  remove_draft_monitor();
  if (stack) {
    draft_monitor = nova::data::ObjectMonitor::make(stack, new_draft.id());
    draft_monitor->add_observer(this);
  }
  draft_zguid_ = vlm_composer_read_store("change sender", [&](nova::data::Transaction& t) {
    const VLMLocalMessage made = new_draft.in(t);
    return made ? made.zguid() : std::string();
  });
  if (const auto proxy = std::dynamic_pointer_cast<VLMComposerProxyMessage>(composer_message())) {
    proxy->draft = new_draft;
    if (saved_copy) adopt_saved_attachments(*proxy, *saved_copy);
  }
  bind_auto_save_sender();
  set_auto_save(true);

  if (!old_draft) return;
  const DraftInfo info = vlm_composer_read_store("change sender", [&](nova::data::Transaction& t) -> DraftInfo {
    const VLMLocalMessage old = old_draft.in(t);
    return old ? VLMLocalMessageInfo::make(old) : nullptr;
  });
  if (!info) {
    log_error("end_change_sender");
    return;
  }
  // The old draft leaves Drafts here as well: it is no longer being edited.
  info->delete_local = 1;
  VLMActionCommand command;
  command.action_type = vlm_action_type::delete_draft;
  command.draft_info = info;
  command.block = [](const std::optional<VLMError>& error) {
    if (error) log_error("end_change_sender delete_draft " + error->text());
  };
  run_action(std::move(command));
}

void VLMComposerViewController::restore_sender(const VLMShadowRef<VLMAccount>& previous,
                                               const VLMShadowRef<VLMLocalMessage>& old_draft) {
  const auto& message = composer_message();
  if (previous) {
    if (message) {
      if (auto sender = render_sender_of(previous)) message->set_sender(std::move(*sender));
    }
    if (auto row = std::dynamic_pointer_cast<VLMComposerSenderPopUpBtnViewController>(account_pop_up_controller()))
      row->show_account(previous);
    if (const auto editor = editor_view_controller()) editor->change_signature(previous, {});
  }
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  remove_draft_monitor();
  if (stack && old_draft) {
    draft_monitor = nova::data::ObjectMonitor::make(stack, old_draft.id());
    draft_monitor->add_observer(this);
  }
  set_auto_save(true);
  // The model and the page held the new sender and its signature for a while: the next tick saves
  // the old draft again with the restored ones.
  if (message) message->mark_modified();
}
