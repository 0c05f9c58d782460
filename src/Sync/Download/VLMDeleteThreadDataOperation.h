// Deletes every message of a stored thread (locally deleted drafts aside) in one transaction;
// the thread goes with its last message. Result: true.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

class VLMDeleteThreadDataOperation : public VLMDataOperation<bool> {
 public:
  VLMShadowRef<VLMThread> thread;

  // Throws data_error.missing_thread without thread or when it is no longer stored.
  bool transaction_body(nova::data::Transaction& transaction) override;
};
