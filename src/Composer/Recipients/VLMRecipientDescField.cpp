/*
 * Sets up a passive label held at the top left of its space, with neither selection nor focus.
 */
#include "Composer/Recipients/VLMRecipientDescField.h"

#include "Composer/Recipients/VLMRecipientStyle.h"

VLMRecipientDescField::VLMRecipientDescField() {
  vlm_install_recipient_style();
  add_css_class("recipient-desc");
  set_xalign(0);
  set_yalign(0);
  set_valign(Gtk::Align::START);
  set_selectable(false);
  set_focusable(false);
}
