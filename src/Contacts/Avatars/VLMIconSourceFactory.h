// The four avatar sources a fetch asks, made as operations for one record. Each finishes with a
// VLMIconFetchPtr (the picture in `image`, or none when the source found nothing) or fails with
// its error; a null operation is a source that is not asked. The fetch sets up the chain flags
// and the complete block of what it gets.
#pragma once

#include "Contacts/Avatars/VLMIconShadow.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <string>

class VLMIconSourceFactory {
 public:
  virtual ~VLMIconSourceFactory() = default;

  virtual VLMOperationPtr contact_source(const std::string& mail) const = 0;
  virtual VLMOperationPtr gmail_source(const VLMIconShadowPtr& mail_icon) const = 0;
  virtual VLMOperationPtr gravatar_source(const std::string& mail) const = 0;
  virtual VLMOperationPtr storage_source(const std::string& mail) const = 0;
};
