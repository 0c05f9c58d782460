// VLMFolderUtility::reset_folder: the folder is taken off its messages before a full resync.
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Folders/VLMFolderUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

namespace {

// A live draft still open in a composer, or one the server has never had: a Draft reset would
// take it out of Drafts and mark it deleted although the resync cannot bring it back, so the
// user's text would be lost. Such a draft keeps its Draft folder.
bool kept_by_draft_reset(const VLMLocalMessage& draft) {
  return draft && draft.local_deleted_draft() == 0 &&
         (draft.local_editing_draft() == 1 || draft.draft_gmailMessageId().value_or("").empty());
}

void reset_message(const VLMMessage& message, const VLMFolder& folder, bool draft_folder,
                   nova::data::Transaction& transaction) {
  const VLMLocalMessage draft = VLMLocalMessage::cast(message.object());
  if (draft_folder && kept_by_draft_reset(draft)) return;

  message.remove_from_folders(folder);
  if (draft && draft_folder) {
    VLMMessageUtility::mark_local_draft_deleted(draft, transaction);
    VLMMessageUtility::flags_from_folders(message, true, transaction);
  } else {
    VLMMessageUtility::flags_from_folders(message, true, transaction);
    if (message.folders_count() > 0) return;
  }

  // A draft the Draft reset took off, or a message left without a folder.
  if (draft) VLMMessageUtility::mark_local_draft_deleted(draft, transaction);
  VLMThreadUtility::refresh_thread(message.thread(), transaction);
}

}  // namespace

void VLMFolderUtility::reset_folder(const VLMFolder& folder, nova::data::Transaction& transaction) {
  folder.set_gmailHistoryId(0);
  const bool draft_folder = folder.folderType() == raw_value(folder_type::draft);
  const std::vector<VLMThread> threads = folder.threads();
  const std::vector<VLMMessage> messages = folder.messages();
  // Every message of the folder's threads, also those not in the folder; then the folder's own
  // messages (some of them a second time).
  for (const VLMThread& thread : threads)
    for (const VLMMessage& message : thread.messages()) reset_message(message, folder, draft_folder, transaction);
  for (const VLMMessage& message : messages) reset_message(message, folder, draft_folder, transaction);
}
