/*
 * Keeps two pictures loaded, one for each toggle state, and shows the one that matches. Toggling
 * only swaps them, while an appearance change reloads both and then refreshes the display.
 */
#include "Composer/Toolbar/VLMToolbarExpandButton.h"

#include "Composer/Toolbar/VLMToolbarImages.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/UI/Resources.h"
#include "Toolkit/Appearance/VLMDarkMode.h"
#include "Toolkit/Layer/OVLAccessibility.h"

VLMToolbarExpandButton::VLMToolbarExpandButton() {
  set_has_frame(false);
  set_focus_on_click(false);
  add_css_class("flat");
  ovl_accessibility::name_control(*this, vlm_localized("Formatting"));
  picture_.set_pixel_size(18);
  set_child(picture_);
  // The property changes on a user's click and on set_active from code alike, so the picture
  // follows both.
  property_active().signal_changed().connect([this] { show_state(); });
  apply_dark_mode(VLMDarkMode::dark_flag());
}

void VLMToolbarExpandButton::apply_dark_mode(bool flag) {
  if (flag) {
    image_ = vlm_toolbar_tinted_image("f_toggle_format", nova::Color::grey(0.83));
    alternate_image_ = vlm_toolbar_tinted_image("f_toggle_format_pressed", nova::Color::grey(1));
  } else {
    image_ = nova::ui::image_named("f_toggle_format");
    alternate_image_ = nova::ui::image_named("f_toggle_format_pressed");
  }
  // The widget still holds the previous appearance's picture until it is set again.
  show_state();
}

void VLMToolbarExpandButton::show_state() { picture_.set(get_active() ? alternate_image_ : image_); }
