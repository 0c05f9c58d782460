// The base of the draft data operations that hand a draft to the main thread (the creation of a
// composer's draft and the change of sender): one store transaction whose result is the draft,
// as a VLMShadowRef<VLMLocalMessage> (read it again in any later transaction).
//
// finish hands on the draft only once the last commit shows it: a draft that a read of the last
// commit cannot find finishes the operation with draft_error.cannot_create_draft and no result.
// Errors and other results pass unchanged.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

class VLMCommittedDraftDataOperation : public VLMDataOperation<VLMShadowRef<VLMLocalMessage>> {
 public:
  void finish(VLMValue result, std::optional<VLMError> error) override;
};
