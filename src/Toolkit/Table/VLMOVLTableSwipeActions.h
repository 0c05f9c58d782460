// The looks of a row swipe: for each side, the title, colour and code of the action that a swipe
// toward that side performs, or none when a swipe toward it does nothing.
#pragma once

#include "Toolkit/Table/VLMOVLTableSwipeActionInfo.h"

#include <memory>

class VLMOVLTableSwipeActions {
 public:
  std::shared_ptr<VLMOVLTableSwipeActionInfo> swipe_action_info_toward_left;
  std::shared_ptr<VLMOVLTableSwipeActionInfo> swipe_action_info_toward_right;

  // The look of the side, or null.
  const std::shared_ptr<VLMOVLTableSwipeActionInfo>& info_toward(bool toward_left) const {
    return toward_left ? swipe_action_info_toward_left : swipe_action_info_toward_right;
  }
};
