#include "Composer/Recipients/VLMRecipientExpandButton.h"

#include "Composer/Recipients/VLMRecipientStyle.h"

VLMRecipientExpandButton::VLMRecipientExpandButton() {
  vlm_install_recipient_style();
  add_css_class("recipient-expand");
  set_has_frame(false);
  set_focusable(false);
  signal_toggled().connect([this] { update_images(); });
}

void VLMRecipientExpandButton::update_images() {
  // The theme's symbolic arrows, drawn in the button's (grey) colour.
  set_icon_name(get_active() ? "pan-down-symbolic" : "pan-end-symbolic");
}
