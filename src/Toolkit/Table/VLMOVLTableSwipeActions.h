// The looks of a row swipe: for each side, the title, colour and code of the action that a swipe
// toward that side performs, or none when a swipe toward it does nothing.
#pragma once

#include "Platform/Layer/Rgba.h"

#include <memory>
#include <string>

class VLMOVLTableSwipeActionInfo {
 public:
  std::string swipe_action_name;
  nova::layer::Rgba swipe_action_color;
  std::string swipe_action_code;
};

class VLMOVLTableSwipeActions {
 public:
  std::shared_ptr<VLMOVLTableSwipeActionInfo> swipe_action_info_toward_left;
  std::shared_ptr<VLMOVLTableSwipeActionInfo> swipe_action_info_toward_right;
};
