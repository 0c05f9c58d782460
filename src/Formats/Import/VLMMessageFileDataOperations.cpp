#include "Formats/Import/VLMMessageFileDataOperations.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Formats/Import/VLMRawMessageUtility.h"
#include "Store/Files/VLMPathUtility.h"

#include <system_error>

VLMShadowRef<VLMThread> VLMMessageFileDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!path) throw VLMError(path_error::invalid_path);
  const VLMAccount found = account.in(transaction);
  if (!found) throw VLMError(data_error::missing_account);

  const VLMRawMessage raw = parse(*path);
  // The temporary files are copied into the message's folder; they go whatever happens next.
  try {
    VLMThread thread = VLMRawMessageUtility::store_temp_message(raw, found, transaction);
    for (const VLMMessage& message : thread.messages()) {
      const std::lock_guard lock(mutex_);
      message_folder_ = VLMPathUtility::get_message_path(message, false);
    }
    VLMRawMessageUtility::remove_temp_folders(raw);
    return VLMShadowRef<VLMThread>(thread);
  } catch (...) {
    VLMRawMessageUtility::remove_temp_folders(raw);
    throw;
  }
}

void VLMMessageFileDataOperation::finish(VLMValue result, std::optional<VLMError> error) {
  std::optional<std::filesystem::path> folder;
  {
    const std::lock_guard lock(mutex_);
    folder.swap(message_folder_);
  }
  if (error && folder) {
    std::error_code code;
    std::filesystem::remove_all(*folder, code);
    if (code) ::log_error("remove import folder " + code.message() + ": " + folder->string());
  }
  VLMDataOperation<VLMShadowRef<VLMThread>>::finish(std::move(result), std::move(error));
}

VLMRawMessage VLMEmlMessageDataOperation::parse(const std::filesystem::path& file) const {
  return VLMRawMessageUtility::parse_mime_file(file);
}

VLMRawMessage VLMTnefMessageDataOperation::parse(const std::filesystem::path& file) const {
  return VLMRawMessageUtility::parse_tnef_file(file);
}
