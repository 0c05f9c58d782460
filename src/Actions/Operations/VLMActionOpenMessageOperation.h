// The operation of open-message actions: for each thread of the record, in order, the opening
// step (VLMInterfaceOpenMessageDataOperation) and a contact ranking for an opening; then the
// closing step. The operation's result is the closing step's. A record without threads just
// closes as done.
#pragma once

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMThreadShadow.h"

#include <cstdint>
#include <memory>

class VLMActionOpenMessageOperation : public VLMActionGenericOperation {
 public:
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override;
};

// The opening of one thread: true when it was unread and has been handled (every message but
// the deleted local drafts counted opened once more, up to 32767, and made read; then a
// mark-as-read command for the thread through VLMActionCommandRelay), false when it was read.
// A thread that is gone: data_error::missing_thread.
class VLMInterfaceOpenMessageDataOperation : public VLMDataOperation<bool> {
 public:
  std::shared_ptr<VLMThreadShadow> thread;

  static constexpr std::int16_t max_opened = 32767;

  bool transaction_body(nova::data::Transaction& transaction) override;
};

// The closing step: changes nothing of its own; the base writes the outcome.
class VLMInterfaceOpenMessageCompleteDataOperation : public VLMActionGenericCompleteDataOperation {
 public:
  void update_store(const std::shared_ptr<VLMActionShadow>& /*shadow*/, nova::data::Transaction& /*transaction*/) override {}
};
