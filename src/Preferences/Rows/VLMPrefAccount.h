// An account as a preference pop-up lists it: the store object and its mail address, read when
// the menu was made.
#pragma once

#include "Platform/Data/Object.h"

#include <string>

struct VLMPrefAccount {
  nova::data::ObjectId object_id;
  std::string mail;
  bool alias = false;
};
