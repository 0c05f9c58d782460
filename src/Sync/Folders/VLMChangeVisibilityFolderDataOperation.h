// Shows (1) or hides (0) a folder in the sidebar: stores `folder_visiblex` as the folder's
// `folder_visible`, in one transaction; nothing is sent to Gmail. Fails with
// data_error.missing_folder when `folder` is absent or no longer stored.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <cstdint>

class VLMChangeVisibilityFolderDataOperation : public VLMDataOperation<void> {
 public:
  VLMShadowRef<VLMFolder> folder;
  std::int16_t folder_visiblex = 0;

  void transaction_body(nova::data::Transaction& transaction) override;
};
