// The look and action of one side of a row swipe: the title shown on the uncovered action layer,
// its colour and the code of the action it performs (such as "action_archive").
#pragma once

#include "Platform/Layer/Rgba.h"

#include <string>

class VLMOVLTableSwipeActionInfo {
 public:
  std::string swipe_action_name;
  nova::layer::Rgba swipe_action_color;
  std::string swipe_action_code;
};
