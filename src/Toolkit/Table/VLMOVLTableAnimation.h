// How a row that a change set removes leaves the table: slid out whole (the default), its cell
// flown out sideways as by a completed swipe, or not moved at all.
#pragma once

#include "Toolkit/Table/VLMOVLTableSwipeActions.h"

#include <memory>

class VLMOVLTableAnimation {
 public:
  // The side the cell flies to when should_animate_cell is set.
  bool toward_left = false;
  // False: the row stays where it is (its cell already left, for example by a swipe).
  bool should_animate = true;
  // True: the cell flies out with the looks below; false: the whole row slides out to the left.
  bool should_animate_cell = false;
  std::shared_ptr<VLMOVLTableSwipeActions> swipe_animations;
};
