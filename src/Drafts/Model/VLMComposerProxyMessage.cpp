/*
 * Builds a composer model from a stored draft and copies a live one for saving. A copy starts as a
 * second model built from the same draft, read again in the caller's transaction, and then takes
 * over the sender, recipients, attachments and text of the live model, so unsaved edits win over
 * stored values. Recipient reads and writes share one lookup from kind to list. The
 * send-and-archive check reads the preferences and then the store.
 */
#include "Drafts/Model/VLMComposerProxyMessage.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Drafts/Model/VLMStoreReadCopy.h"
#include "Platform/Data/Stack.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <exception>

namespace {

// An empty optional compares unequal to both styles, so an unlisted number falls through to html
// and the dereference happens only after a match. For example, 2 gives markdown and 7 gives html.
composer_style composer_style_of_draft(std::int16_t stored) {
  const std::optional<composer_style> style = from_raw<composer_style>(stored);
  return style == composer_style::plain || style == composer_style::markdown ? *style : composer_style::html;
}

void log_copy_failure(const std::string& error) { log_error("VLMComposerProxyMessage mutableCopy " + error); }

}  // namespace

std::shared_ptr<VLMComposerProxyMessage> VLMComposerProxyMessage::init_with_draft(const VLMLocalMessage& draft) {
  std::shared_ptr<VLMComposerProxyMessage> model(new VLMComposerProxyMessage());
  model->draft = VLMShadowRef<VLMLocalMessage>(draft);
  const std::string zguid = draft.zguid();
  model->zguid = zguid.empty() ? "None" : zguid;
  const VLMAccount sender = draft.sender();
  // Tested before the sender is built from the account; mutable_copy catches this error and turns
  // it into a null copy.
  if (!sender) throw VLMError(draft_error::missing_sender_account);
  model->sender_ = VLMComposerRenderSender::with_account(sender);
  model->set_style(composer_style_of_draft(draft.composerStyle()));
  model->set_type(from_raw<composer_type>(draft.composerType()).value_or(composer_type::new_message));
  return model;
}

// Both the stored draft and the live sender must still resolve in the transaction. Each failure is
// logged and gives null, so a caller must test the result before using it.
std::shared_ptr<VLMComposerProxyMessage> VLMComposerProxyMessage::mutable_copy(nova::data::Transaction& transaction) const {
  const VLMLocalMessage stored = draft.in(transaction);
  if (!stored) {
    log_copy_failure(VLMError(draft_error::missing_draft).text());
    return nullptr;
  }
  std::shared_ptr<VLMComposerProxyMessage> copy;
  try {
    copy = init_with_draft(stored);
  } catch (const VLMError& error) {
    log_copy_failure(error.text());
    return nullptr;
  }
  // The sender comes from the live model, because set_sender may have chosen another account than
  // the one init_with_draft has just read from the draft.
  std::optional<VLMComposerRenderSender> sender = sender_.mutable_copy(transaction);
  if (!sender) {
    log_copy_failure(VLMError(draft_error::missing_sender_account).text());
    return nullptr;
  }
  copy->sender_ = std::move(*sender);
  const auto copies = [](const std::vector<VLMComposerAddress>& addresses) {
    std::vector<VLMComposerAddress> copied;
    copied.reserve(addresses.size());
    for (const VLMComposerAddress& address : addresses) copied.push_back(address.mutable_copy());
    return copied;
  };
  copy->to = copies(to);
  copy->cc = copies(cc);
  copy->bcc = copies(bcc);
  copy->reply_to = copies(reply_to);
  copy->attachments_.reserve(attachments_.size());
  for (const VLMComposerAttachment& attachment : attachments_) copy->attachments_.push_back(attachment.mutable_copy());
  // What is not assigned in this function keeps the value init_with_draft or the member's default
  // gave it, so a new field that a save needs has to be added here.
  copy->subject_ = subject_;
  copy->html_ = html_;
  copy->vudo_data = vudo_data;
  copy->vudo_other_html = vudo_other_html;
  return copy;
}

std::shared_ptr<VLMComposerProxyMessage> VLMComposerProxyMessage::mutable_copy() const {
  return vlm_copy_in_store_read(*this, "VLMComposerProxyMessage");
}

// Self is deduced as const or non-const, so the getter receives a pointer to a const list and the
// setter a writable one from the same switch.
template <class Self>
auto VLMComposerProxyMessage::list_of_type(Self& self, recipient_type type) -> decltype(&self.to) {
  switch (type) {
    case recipient_type::to: return &self.to;
    case recipient_type::cc: return &self.cc;
    case recipient_type::bcc: return &self.bcc;
    case recipient_type::replyto: return &self.reply_to;
    case recipient_type::from:
    case recipient_type::subject:
    case recipient_type::date: return nullptr;
  }
  // Reached only by a value outside the listed kinds; callers treat it like a kind without a list.
  return nullptr;
}

std::vector<VLMComposerAddress> VLMComposerProxyMessage::recipients_of_type(recipient_type type) const {
  const std::vector<VLMComposerAddress>* list = list_of_type(*this, type);
  return list ? *list : std::vector<VLMComposerAddress>();
}

// A kind without a list, such as subject, leaves the model unchanged and the given recipients are
// dropped.
void VLMComposerProxyMessage::set_recipients_of_type(recipient_type type, std::vector<VLMComposerAddress> recipients) {
  if (std::vector<VLMComposerAddress>* list = list_of_type(*this, type)) *list = std::move(recipients);
}

bool VLMComposerProxyMessage::can_send_and_archive() {
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  return stack && can_send_and_archive(VLMPreferenceData::shared(), *stack);
}

bool VLMComposerProxyMessage::can_send_and_archive(VLMPreferenceData& preferences, nova::data::Stack& stack) const {
  // The type and preference tests come first, so the store is read only for a reply that could
  // still qualify.
  if (type() != composer_type::reply && type() != composer_type::reply_all) return false;
  if (preferences.get_integer(vlm_pref::send_and_archive) != 1) return false;
  try {
    return stack.perform_read([&](nova::data::Transaction& t) {
      const VLMLocalMessage stored = draft.in(t);
      // A draft that is gone gives an empty thread, which makes the answer false without asking
      // for its folders.
      const VLMThread thread = stored ? stored.thread() : VLMThread();
      return thread && VLMThreadUtility::threads_in_inbox({thread});
    });
  } catch (const std::exception& error) {
    log_error(std::string("can_send_and_archive ") + error.what());
    return false;
  }
}
