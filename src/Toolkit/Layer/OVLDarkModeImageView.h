// A layer with a picture for each appearance: the dark one (or the light one when there is no
// dark one) while dark, the light one otherwise. Set both before the layer enters a tree; later
// changes show at the next dark-mode refresh.
#pragma once

#include "Toolkit/Layer/OVLView.h"

#include <memory>

namespace nova::layer {
class Image;
}

class OVLDarkModeImageView : public OVLView {
 public:
  std::shared_ptr<const nova::layer::Image> image;
  std::shared_ptr<const nova::layer::Image> darkmode_image;

  void dark_mode_changed() override;
};
