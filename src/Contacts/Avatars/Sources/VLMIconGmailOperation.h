// The Gmail avatar source: the enabled Gmail accounts (VLMGmailAccountsShadowDataOperation, with
// the framework's default flags, so its store error is this source's error), then the photo
// search over them (VLMIconMultipleAccountsGmailOperation, an independent step). Finishes with
// the search's outcome, or with nothing when the search failed.
#pragma once

#include "Contacts/Avatars/VLMIconShadow.h"
#include "Core/Operations/VLMBaseOperation.h"

class VLMIconGmailOperation : public VLMBaseOperation {
 public:
  VLMIconShadowPtr mail_icon;

  void execute() override;
};
