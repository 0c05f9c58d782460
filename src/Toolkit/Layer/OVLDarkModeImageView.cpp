/*
 * Without darkmode_image both appearances show image, which may be null.
 */
#include "Toolkit/Layer/OVLDarkModeImageView.h"

#include "Platform/Layer/Image.h"

void OVLDarkModeImageView::dark_mode_changed() {
  if (dark_mode) {
    set_contents(darkmode_image ? darkmode_image : image);
  } else {
    set_contents(image);
  }
}
