/*
 * Extends the labelled row with a check box made on first use, then titled, set from the store,
 * connected and laid out beside the label in one pass when the view is set up.
 */
#include "Preferences/Rows/VLMPrefLabelCheckBoxViewController.h"

#include "Core/Preferences/VLMPreferenceData.h"
#include "Preferences/Rows/VLMPrefPopUpButton.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

VLMPrefLabelCheckBoxViewController::VLMPrefLabelCheckBoxViewController() = default;

VLMPrefLabelCheckBoxViewController::~VLMPrefLabelCheckBoxViewController() {
  // Only a box that never got a parent is deleted here; a placed one belongs to its container.
  if (button_ && !button_->get_parent()) delete button_;
}

Gtk::CheckButton& VLMPrefLabelCheckBoxViewController::button() {
  if (!button_) {
    // The check box shares its style sheet with the pop-up, and must install it itself because a
    // pane may hold no pop-up.
    vlm_install_pref_row_style();
    button_ = Gtk::make_managed<Gtk::CheckButton>();
    button_->add_css_class("vlm-pref-check");
    button_->set_child(*make_label_with_pixel_size(13));
  }
  return *button_;
}

void VLMPrefLabelCheckBoxViewController::setup_view() {
  VLMPrefLabelControlViewController::setup_view();
  Gtk::CheckButton& box = button();
  if (auto* title = dynamic_cast<Gtk::Label*>(box.get_child())) title->set_text(button_text);
  if (auto stored = VLMPreferenceData::shared().get_integer(pref_key)) box.set_active(*stored == 1);
  // Connected after the stored state is shown: only the user's clicks store.
  box.signal_toggled().connect([this] { store_state(); });

  auto& root = dynamic_cast<VLMControllerView&>(view());
  root.add_subview(box);
  // With the default label width of 190 and the gap of 10, the box starts 200 from the row's left
  // edge.
  place_right_of(box, text_field(), control_spacing);
  pin_right(box, control_spacing);
  match_superview_height(box);
  center_y_in_superview(box);
}

void VLMPrefLabelCheckBoxViewController::store_state() {
  if (pref_key.empty()) return;
  VLMPreferenceData::shared().set_value(pref_key, std::int64_t{button().get_active() ? 1 : 0});
}
