// The banner "Connection Not Available" that the message list lays over the bottom of its rows
// while the mail provider cannot be reached: a clear layer with a gradient that fades in from
// transparent at its top to opaque at 30 % of its height (black in the dark appearance, white in
// the light one, as the appearance is when the banner is built), and one light-grey centred line
// near its bottom edge. Whoever shows it places its root layer.
#pragma once

#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLViewController.h"

#include <memory>

namespace nova::layer {
class GradientLayer;
}

class OVLNoConnectionViewController : public OVLViewController {
 public:
  OVLNoConnectionViewController();

  // The line of text; named "no_connection_label".
  std::shared_ptr<OVLLabelView> no_conenction_label = OVLView::make<OVLLabelView>();
  // Follows the root layer's size.
  std::shared_ptr<nova::layer::GradientLayer> gradientLayer;

  // The label's place: from `label_left` to `label_right` inside the edges, `label_height`
  // high, its bottom `label_bottom` above the banner's.
  static constexpr double label_left = 27;
  static constexpr double label_right = 20;
  static constexpr double label_height = 20;
  static constexpr double label_bottom = 5;
  // Where the gradient turns opaque.
  static constexpr double opaque_from = 0.3;

  void view_did_load(const std::shared_ptr<OVLViewControllerView>& view) override;
};
