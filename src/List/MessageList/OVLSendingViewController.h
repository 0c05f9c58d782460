// The banner the message list lays over the bottom of its rows while a mail is being sent: the
// send's upload progress ("42%") once the send reports one, and a "Cancel" button that cancels
// the send's operation. The list builds its banner through vlm_make_sending_banner, so that the
// executable can install a richer banner without the list linking it; without an installed
// factory the banner is this one. Main thread only.
#pragma once

#include "Toolkit/Layer/OVLButtonView.h"
#include "Toolkit/Layer/OVLLabelView.h"
#include "Toolkit/Layer/OVLViewController.h"

#include <functional>
#include <memory>
#include <optional>

class VLMActionShadow;

class OVLSendingViewController : public OVLViewController {
 public:
  // The send shown; none while no send runs.
  std::shared_ptr<VLMActionShadow> action_shadow;
  std::shared_ptr<OVLLabelView> sending_label = OVLView::make<OVLLabelView>();
  std::shared_ptr<OVLButtonView> cancel_btn = OVLView::make<OVLButtonView>();

  static constexpr double label_left = 25;
  static constexpr double label_height = 20;
  static constexpr double button_width = 80;
  static constexpr double button_height = 20;
  static constexpr double button_right = 20;

  // A new send (or none): the progress is cleared.
  virtual void set_action_shadow(std::shared_ptr<VLMActionShadow> shadow);
  // The send's upload progress in percent; none clears the text.
  virtual void set_upload_progress(std::optional<double> percent);
  // The button's click: the operation running the shown send, while it lives, is cancelled.
  void cancel_clicked();
  void view_did_load(const std::shared_ptr<OVLViewControllerView>& view) override;

 protected:
  // What a banner's layout may change: the button's width, the room between label and button,
  // and the two parts' names.
  struct Measures {
    double button_width = OVLSendingViewController::button_width;
    double label_spacing = OVLSendingViewController::label_left;
    const char* button_name = "sending_cancel_btn";
    const char* label_name = "sending_label";
  };
  virtual Measures measures() const { return {}; }
};

using VLMSendingBannerFactory = std::function<std::shared_ptr<OVLSendingViewController>()>;
// Replaces the factory (an empty one restores the default banner).
void vlm_install_sending_banner_factory(VLMSendingBannerFactory factory);
std::shared_ptr<OVLSendingViewController> vlm_make_sending_banner();
