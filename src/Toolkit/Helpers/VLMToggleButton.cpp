#include "Toolkit/Helpers/VLMToggleButton.h"

VLMToggleButton::VLMToggleButton() { set_child(picture_); }

void VLMToggleButton::set_state(int state) {
  state_ = state;
  switch (state) {
    case mixed_state:
      picture_.set(mixed_image);
      break;
    case off_state:
      picture_.set(off_image);
      break;
    case on_state:
      picture_.set(on_image);
      break;
    default:
      break;
  }
}
