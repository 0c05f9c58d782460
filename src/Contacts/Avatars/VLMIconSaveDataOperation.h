// The last step of an avatar fetch, run whatever happened before it: records the outcome in the
// mail's record (`fetched` 2 and the four source flags of this run). Finishes with a
// VLMSaveIconData, or with nothing (the store untouched) when the fetch took no record. When
// the disk step gave no outcome, or the record is gone, it cancels the transaction: the record
// keeps `fetched` 1 and the step fails with the store's cancel error.
#pragma once

#include "Contacts/Avatars/VLMIconShadow.h"
#include "Contacts/Avatars/VLMSaveIcon.h"
#include "Core/Operations/VLMDataOperation.h"

#include <optional>

class VLMIconSaveDataOperation : public VLMDataOperation<std::optional<VLMSaveIconData>> {
 public:
  VLMIconShadowPtr icon;                 // the record the fetch took, from an earlier step
  std::optional<VLMSaveIcon> save_icon;  // from the step before

  void execute() override;
  std::optional<VLMSaveIconData> transaction_body(nova::data::Transaction& transaction) override;
};
