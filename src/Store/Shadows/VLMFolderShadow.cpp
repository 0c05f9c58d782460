/*
 * Checks a folder's account and label id before allocating anything, then copies the folder with a
 * new shadow of its account.
 */
#include "Store/Shadows/VLMFolderShadow.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMShadowDecode.h"

std::shared_ptr<VLMFolderShadow> VLMFolderShadow::make(const VLMFolder& folder) {
  VLMAccount account = folder.account();
  if (!account) throw VLMError(data_error::missing_account);
  auto label_id = folder.gmailLabelId();
  if (!label_id) throw VLMError(data_error::missing_identifier);

  auto shadow = std::make_shared<VLMFolderShadow>();
  // An absent path and an empty one read the same afterwards.
  shadow->path = folder.path().value_or("");
  shadow->folder = VLMShadowRef<VLMFolder>(folder);
  // A raw type outside the enumeration becomes generic.
  shadow->folder_typez = vlm_decode_folder_type(folder.folderType());
  shadow->gmail_label_id = *label_id;
  shadow->gmail_history_id = folder.gmailHistoryId();
  shadow->account_shadow = VLMAccountShadow::make(account);
  shadow->min_message_date = folder.min_message_date();
  shadow->max_message_date = folder.max_message_date();
  return shadow;
}
