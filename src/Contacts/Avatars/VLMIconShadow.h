// A snapshot of an avatar record (VLMIcon) that the fetch steps hand to each other.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <memory>
#include <string>

struct VLMIconShadow {
  std::string mail;            // the record's mail
  VLMShadowRef<VLMIcon> icon;  // the record, for a later transaction
};

using VLMIconShadowPtr = std::shared_ptr<const VLMIconShadow>;
