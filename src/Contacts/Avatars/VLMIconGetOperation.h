// An avatar lookup: the store step (VLMIconGetDataOperation), then the file step
// (VLMIconGetDiskOperation), run as a chain on the lookup's own queue; finishes with the file
// step's VLMGetIconResult. A store error cancels the file step and becomes the lookup's error;
// without info it fails with operation_error.invalid_input.
#pragma once

#include "Contacts/Avatars/VLMGetIconInfo.h"
#include "Core/Operations/VLMOperation.h"

class VLMIconGetOperation : public VLMOperation<VLMGetIconResultPtr> {
 public:
  VLMGetIconInfoPtr icon_info;

  void execute() override;
};
