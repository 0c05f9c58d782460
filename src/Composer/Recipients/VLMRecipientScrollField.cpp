#include "Composer/Recipients/VLMRecipientScrollField.h"

#include "Composer/Recipients/VLMRecipientStyle.h"

VLMRecipientScrollField::VLMRecipientScrollField() {
  vlm_install_recipient_style();
  add_css_class("recipient-scroll");
  set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  set_overlay_scrolling(true);
  set_has_frame(false);
  set_propagate_natural_height(false);
}
