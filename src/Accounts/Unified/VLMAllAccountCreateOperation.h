// Makes sure the unified "All Accounts" account and its thirteen folders exist (run at every
// start): creates what is missing and renews the localised names. Result: the unified
// account's shadow.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <span>

struct VLMUnifiedFolderRow {
  const char* label;  // the stored path; its translation is the name
  folder_type type;
  bool visible;  // folder_visible 1 at creation; else the model's default
};

class VLMAllAccountCreateOperation : public VLMDataOperation<std::shared_ptr<VLMAccountShadow>> {
 public:
  // The unified folders in the order in which they are ensured.
  static std::span<const VLMUnifiedFolderRow> folder_rows();

  std::shared_ptr<VLMAccountShadow> transaction_body(nova::data::Transaction& transaction) override;
};
