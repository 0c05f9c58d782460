// Builds the bytes of a stored draft inside a store transaction: the step of the drafts chain
// before the Gmail drafts call.
//
//   auto op = std::make_shared<VLMCreateMimeDataOperation>();
//   op->draft = shadow;
//   op->include_attachments = shadow->include_attachments;
//   // op->typed_result() holds the VLMMimeData once it has finished
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Formats/Mime/VLMMimeData.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <cstdint>
#include <memory>

class VLMCreateMimeDataOperation : public VLMDataOperation<VLMMimeData> {
 public:
  // Set both before the operation is queued.
  std::shared_ptr<VLMLocalMessageShadow> draft;
  std::int16_t include_attachments = 1;  // above 0: pictures and files go into the message

  VLMMimeData transaction_body(nova::data::Transaction& transaction) override { return create_mime(transaction); }
  // Throws draft_error.missing_draft without a snapshot or when its draft is gone, and the
  // errors of VLMMimeUtility::build_mime_data.
  VLMMimeData create_mime(nova::data::Transaction& transaction);
};
