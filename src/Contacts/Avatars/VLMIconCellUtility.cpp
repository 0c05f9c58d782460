/*
 * Carries avatar lookups from list rows to the manager and the answers back to the main thread.
 * sender_of copies the mail and name out of a message, so the later calls need no entity; both
 * lookups then go through get_icon, or answer directly when there is no mail.
 */
#include "Contacts/Avatars/VLMIconCellUtility.h"

#include "Contacts/Avatars/VLMIconManager.h"
#include "Platform/Dispatch/DispatchQueue.h"

namespace {

// At once on the main thread, else queued there.
void on_main(std::function<void()> work) {
  // On the main thread the work runs inside the caller's own call, so an answer can arrive before
  // that call returns.
  if (nova::is_main_thread()) {
    work();
    return;
  }
  nova::DispatchQueue::main()->async(std::move(work));
}

}  // namespace

std::optional<VLMIconSender> VLMIconCellUtility::sender_of(const VLMMessage& message) {
  VLMAddress from = message.from();
  if (!from) return std::nullopt;
  VLMIconSender sender;
  sender.mail = from.mail();
  sender.full_name = from.fullName().value_or("");
  return sender;
}

void VLMIconCellUtility::message_icon(const std::optional<VLMIconSender>& sender, bool bw, bool fetch,
                                      std::shared_ptr<VLMIconCell> cell, VLMIconManager* manager) {
  if (!cell) return;
  if (!sender || !sender->mail) {
    on_main([cell] { cell->set_icon(nullptr, std::nullopt); });
    return;
  }
  VLMIconManager& icons = manager ? *manager : VLMIconManager::shared();
  // The callback shares ownership of the cell, which keeps it alive until the answer is delivered.
  icons.get_icon(*sender->mail, sender->full_name, bw, fetch, [cell](VLMGetIconResultPtr result) {
    on_main([cell, result] {
      if (result) {
        cell->set_icon(result->ir_image, result->ir_person);
      } else {
        cell->set_icon(nullptr, std::nullopt);
      }
    });
  });
}

void VLMIconCellUtility::refresh_message_icon(const std::optional<VLMIconSender>& sender, bool bw, bool fetch,
                                              std::function<void()> completion, VLMIconManager* manager) {
  // Wrapping the completion here lets callers pass an empty one on either path.
  auto done = [completion = std::move(completion)] {
    if (completion) on_main(completion);
  };
  if (!sender || !sender->mail) {
    done();
    return;
  }
  VLMIconManager& icons = manager ? *manager : VLMIconManager::shared();
  icons.get_icon(*sender->mail, sender->full_name, bw, fetch, [done](VLMGetIconResultPtr) { done(); });
}
