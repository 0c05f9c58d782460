// What the store keeps of a sent answer to an invitation: the answer's raw value in the
// attachment's event_invite, and on the attachment's thread last_change_date = now with its
// sort rows touched, so that the message list redraws its row. Runs inside the caller's store
// transaction; throws data_error.missing_attachment when the attachment is gone.
#pragma once

#include "Platform/Data/Transaction.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMAttachmentShadow.h"

#include <memory>

class VLMCalendarAnswerStore {
 public:
  static void store_answer(const std::shared_ptr<VLMAttachmentShadow>& attachment_shadow, calendar_action answer,
                           nova::data::Transaction& transaction);
};
