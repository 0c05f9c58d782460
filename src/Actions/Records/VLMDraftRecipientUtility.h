// The stored record of a draft command (find, get, create, update, delete or send a draft),
// made by record creation and by the drafts subsystem alike.
//
// A namespace rather than a class of static members: the composer's own recipient helpers are
// declared with the composer.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

namespace VLMDraftRecipientUtility {

// A record of the type for the draft the info names, with the info's flags; update, delete and
// send records are retryable. Sending with archive a draft whose thread holds other messages
// also makes the thread's archive records (no draft uploads) and answers an "action_group"
// record over the send record and them. `current_folder` may be a null handle. Inside the
// caller's transaction; throws VLMError draft_error::missing_draft when the draft is not stored.
VLMAction create_draft_action(const VLMLocalMessageInfo& info, vlm_action_type type, const VLMFolder& current_folder,
                              nova::data::Transaction& transaction);

}  // namespace VLMDraftRecipientUtility
