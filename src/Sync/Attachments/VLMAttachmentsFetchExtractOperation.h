// The newest attachment still to download, read in one transaction: not downloaded, and
// neither local, a signature's nor temporary. Result: its snapshot in a list (empty without
// one); a snapshot that cannot be made fails the step.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

class VLMAttachmentsFetchExtractOperation : public VLMDataOperation<VLMValueList> {
 public:
  VLMValueList transaction_body(nova::data::Transaction& transaction) override;
};
