// The layer behind a thread list row's cell that a sideways drag uncovers. Before the drag
// passes the table's action limit the uncovered side shows a light grey band with a picture
// (archive on the right, trash on the left); past it, the swipe action's colour and name. It only
// draws: the list decides the actions and runs them. Main thread only.
#pragma once

#include "Toolkit/Layer/OVLImageView.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Table/OVLRowActionView.h"

#include <memory>

class OVLMessageTableRowActionView : public OVLRowActionView {
 public:
  // Made on first use.
  const std::shared_ptr<OVLView>& sfondo_view();
  const std::shared_ptr<OVLView>& action_bg_left();
  const std::shared_ptr<OVLLabelView>& action_label_left();
  const std::shared_ptr<OVLView>& action_bg_right();
  const std::shared_ptr<OVLLabelView>& action_label_right();
  const std::shared_ptr<OVLImageView>& action_bg_right_image();
  const std::shared_ptr<OVLImageView>& action_bg_left_image();

  static constexpr double label_inset = 30;
  static constexpr double label_height = 20;
  static constexpr double image_inset = 35;
  static constexpr double image_size = 40;
  static constexpr double image_top = 30;
  static constexpr double idle_image_opacity = 0.8;

  void setup_row() override;
  void reset_position() override;
  void set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>& actions) override;
  void swipe_moved(bool armed, bool toward_left) override;
  void swipe_completed(bool) override {}
  void swipe_cancelled() override;
  void reset_swipe() override;
  void dark_mode_changed() override {}
  // The idle or the armed look of both sides.
  virtual void apply_swipe_look(bool armed);

 private:
  std::shared_ptr<OVLView> sfondo_view_;
  std::shared_ptr<OVLView> action_bg_left_;
  std::shared_ptr<OVLLabelView> action_label_left_;
  std::shared_ptr<OVLView> action_bg_right_;
  std::shared_ptr<OVLLabelView> action_label_right_;
  std::shared_ptr<OVLImageView> action_bg_right_image_;
  std::shared_ptr<OVLImageView> action_bg_left_image_;
};
