// A value snapshot of a folder (a Gmail label).
#pragma once

#include "Store/Shadows/VLMAccountShadow.h"

#include <cstdint>

class VLMFolderShadow {
 public:
  // Throws VLMError data_error::missing_account, then data_error::missing_identifier.
  static std::shared_ptr<VLMFolderShadow> make(const VLMFolder& folder);

  std::string path;
  VLMShadowRef<VLMFolder> folder;
  folder_type folder_typez = folder_type::generic;
  std::string gmail_label_id;
  std::uint64_t gmail_history_id = 0;
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<nova::data::Date> min_message_date;
  std::optional<nova::data::Date> max_message_date;
};
