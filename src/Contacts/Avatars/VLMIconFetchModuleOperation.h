// The step of an avatar fetch that asks the sources, one after another in the order Contacts,
// Gmail, Gravatar, storage, and stops at the first outcome that carries a picture. A source
// still runs when the one before it failed, is cancelled when the one before it was cancelled or
// had a picture, and keeps its error to itself. Finishes with the outcomes that are present, in
// that order (a VLMIconFetchList). Without a record snapshot it cancels itself; without sources
// it fails with operation_error.invalid_input.
#pragma once

#include "Contacts/Avatars/VLMIconShadow.h"
#include "Contacts/Avatars/VLMIconSourceFactory.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>

class VLMIconFetchModuleOperation : public VLMBaseOperation {
 public:
  VLMIconShadowPtr mail_icon;  // taken from the step before when not set
  std::shared_ptr<const VLMIconSourceFactory> sources;

  void execute() override;

  // Gives a source operation the chain flags above.
  static void set_up_source(VLMBaseOperation& source);
};
