/*
 * Builds the Advanced pane from preference rows and a button that resets the icons. setup_view
 * adds the rows first and then calls start(). The check boxes are given their preference keys and
 * the two choosers are controllers of their own, so the pane's own logic is the button and the
 * handling of the reset's answer, which arrives on another thread.
 */
#include "Preferences/Panes/VLMPrefAdvancedViewController.h"

#include "Contacts/Avatars/VLMIconManager.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Preferences/Panes/VLMPrefPaneRows.h"
#include "Preferences/Rows/VLMPrefChooseGlobalReplyViewController.h"
#include "Preferences/Rows/VLMPrefChooseSenderViewController.h"
#include "Preferences/Rows/VLMPrefPopUpButton.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Errors/VLMErrorUtility.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/button.h>

VLMPrefAdvancedViewController::VLMPrefAdvancedViewController() { set_preferred_content_size(VLMSize{500, 220}); }

VLMPrefAdvancedViewController::~VLMPrefAdvancedViewController() {
  // A managed widget is freed by its parent. A button that reset_button() made but nobody added to
  // a view has none, so it is deleted here.
  if (reset_button_ && !reset_button_->get_parent()) delete reset_button_;
}

Gtk::Button& VLMPrefAdvancedViewController::reset_button() {
  if (!reset_button_) {
    vlm_install_pref_row_style();
    reset_button_ = Gtk::make_managed<Gtk::Button>(vlm_localized("Reset Icons"));
    reset_button_->add_css_class("vlm-pref-small");
    reset_button_->signal_clicked().connect([this] { reset_icons(); });
  }
  return *reset_button_;
}

void VLMPrefAdvancedViewController::setup_view() {
  add_rows();
  start();
}

void VLMPrefAdvancedViewController::add_rows() {
  VLMPrefPaneRows rows(*this);
  rows.add_check_box("", "Auto Load Remote Images", vlm_pref::auto_load_remote_images, VLMPrefPaneRows::first_top);
  auto sender = std::make_shared<VLMPrefChooseSenderViewController>();
  sender->label_text = vlm_localized("Default Sender:");
  rows.add(sender, 4);
  auto reply = std::make_shared<VLMPrefChooseGlobalReplyViewController>();
  reply->label_text = vlm_localized("Global Reply:");
  rows.add(reply, 4);
  rows.add_check_box("", "Show Icons", vlm_pref::show_icons, 10);
  rows.add_check_box("Composer:", "Always Reply All", vlm_pref::always_reply_all, 10);
  rows.add_check_box("", "Send and Archive", vlm_pref::send_and_archive, 2);

  auto& root = dynamic_cast<VLMControllerView&>(view());
  // The button is not one of the rows: it is pinned to the bottom of the pane, 200 to 360 points
  // from the left.
  Gtk::Button& reset = reset_button();
  root.add_subview(reset);
  pin_width(reset, 160);
  pin_height(reset, 24);
  pin_left(reset, 200);
  pin_bottom(reset, 20);
}

void VLMPrefAdvancedViewController::reset_icons() {
  // The pane stays alive until the reset has answered; the answer comes on the reset's thread,
  // so the pane is handed to the main queue there and let go of on the main thread only.
  auto kept = std::make_shared<std::shared_ptr<VLMViewController>>(shared_from_this());
  VLMIconManager::shared().reset_icons([kept](std::optional<VLMError> error) {
    // Moving out of *kept empties the shared box, so the reset's thread has no reference to the
    // pane left to release. This relies on the answer coming once; a second one would find the box
    // empty.
    nova::DispatchQueue::main()->async([pane = std::move(*kept), error] {
      // Success shows nothing, but the block still has to run on the main queue to let go of the
      // pane there.
      if (!error) return;
      log_error("reset_icons " + error->text());
      VLMErrorUtility::present_error(*error, pane);
    });
  });
}
