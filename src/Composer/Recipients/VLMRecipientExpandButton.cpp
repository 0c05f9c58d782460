/*
 * Builds a frameless toggle that redraws its arrow whenever its active state flips, by a click or
 * from code.
 */
#include "Composer/Recipients/VLMRecipientExpandButton.h"

#include "Composer/Recipients/VLMRecipientStyle.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Toolkit/Layer/OVLAccessibility.h"

VLMRecipientExpandButton::VLMRecipientExpandButton() {
  vlm_install_recipient_style();
  add_css_class("recipient-expand");
  set_has_frame(false);
  set_focusable(false);
  ovl_accessibility::name_control(*this, vlm_localized("Cc, Bcc and Reply To"));
  // The signal comes only on a change of state, so the first arrow needs a direct call of
  // update_images.
  signal_toggled().connect([this] { update_images(); });
}

void VLMRecipientExpandButton::update_images() {
  // The theme's symbolic arrows, drawn in the button's (grey) colour.
  set_icon_name(get_active() ? "pan-down-symbolic" : "pan-end-symbolic");
}
