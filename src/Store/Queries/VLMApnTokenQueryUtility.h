// The stored push-notification token of one text and environment.
#pragma once

#include "Core/Config/VLMEnvironment.h"
#include "Store/Entities/VLMEntities.h"

#include <string>

class VLMApnTokenQueryUtility {
 public:
  VLMApnTokenQueryUtility() = delete;
  // The newest matching token, or a null handle.
  static VLMApnToken fetch_apn_token(const std::string& token, VLMEnvironment environment, nova::data::Transaction& t);
};
