// The banner the message list lays over the bottom of its rows while a refresh of the shown
// folder runs: a gradient from transparent at its top to opaque at 60 % of its height, and one
// centred line near its bottom edge, "Syncing..." or "Loading More..." for a load-more refresh.
// Whoever shows it places its root layer and sets loading_more before update_sync_label.
// Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLViewController.h"

#include <memory>

namespace nova::layer {
class GradientLayer;
}

class OVLSyncingViewController : public OVLViewController {
 public:
  OVLSyncingViewController();

  // The refresh shown is a load-more refresh.
  bool loading_more = false;
  // The list's folder when the banner was last shown.
  VLMFolderRef last_syncing_folder;
  // Named "sync_label".
  std::shared_ptr<OVLLabelView> sync_label = OVLView::make<OVLLabelView>();
  // Follows the root layer's size.
  std::shared_ptr<nova::layer::GradientLayer> gradientLayer;

  static constexpr double label_left = 27;
  static constexpr double label_right = 20;
  static constexpr double label_height = 20;
  static constexpr double label_bottom = 5;
  static constexpr double opaque_from = 0.6;

  void view_did_load(const std::shared_ptr<OVLViewControllerView>& view) override;
  void dark_mode_changed(bool dark_mode) override;
  // The gradient takes the root's bounds and the appearance's colours again; the label reads
  // loading_more.
  virtual void update_sync_label();
};
