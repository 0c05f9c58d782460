/*
 * Adds a pop-up to the labelled row and translates between the stored integer and a position in
 * the menu. It only reads the store; later choices go through the entries' own actions.
 */
#include "Preferences/Rows/VLMPrefLabelPopUpViewController.h"

#include "Core/Preferences/VLMPreferenceData.h"
#include "Preferences/Rows/VLMPrefPopUpButton.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/label.h>

VLMPrefLabelPopUpViewController::VLMPrefLabelPopUpViewController() = default;

VLMPrefLabelPopUpViewController::~VLMPrefLabelPopUpViewController() {
  if (pop_up_button_ && !pop_up_button_->get_parent()) delete pop_up_button_;
}

VLMPrefPopUpButton& VLMPrefLabelPopUpViewController::pop_up_button() {
  if (!pop_up_button_) pop_up_button_ = Gtk::make_managed<VLMPrefPopUpButton>();
  return *pop_up_button_;
}

void VLMPrefLabelPopUpViewController::setup_view() {
  VLMPrefLabelControlViewController::setup_view();
  VLMPrefPopUpButton& pop_up = pop_up_button();
  // The menu goes in first, since it resets the selection to the first entry and the search below
  // reads it back from the pop-up.
  pop_up.set_menu(pref_menu);
  std::optional<guint> selected;
  if (auto stored = VLMPreferenceData::shared().get_integer(pref_key)) {
    const auto items = vlm_pref_menu_items(pop_up.menu());
    // The first match wins, and an entry without a tag never matches. With tags 5, 10, 15 a stored
    // 10 selects index 1, while a stored 7 leaves nothing selected here and so shows index 0.
    for (guint i = 0; i < items.size() && !selected; ++i) {
      if (items[i]->tag == *stored) selected = i;
    }
  }
  pop_up.select_quietly(selected);

  auto& root = dynamic_cast<VLMControllerView&>(view());
  root.add_subview(pop_up);
  place_right_of(pop_up, text_field(), control_spacing);
  pin_width(pop_up, pop_up_width);
  match_superview_height(pop_up);
  center_y_in_superview(pop_up);
}
