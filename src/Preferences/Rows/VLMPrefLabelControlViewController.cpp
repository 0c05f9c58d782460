/*
 * Makes the label on first use and, at set-up, fills and pins it to the row's left edge. Rows
 * built on this one run this set-up first, then place their own control against the label.
 */
#include "Preferences/Rows/VLMPrefLabelControlViewController.h"

#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/label.h>

VLMPrefLabelControlViewController::VLMPrefLabelControlViewController() = default;

VLMPrefLabelControlViewController::~VLMPrefLabelControlViewController() {
  if (text_field_ && !text_field_->get_parent()) delete text_field_;  // never placed: still ours
}

Gtk::Label& VLMPrefLabelControlViewController::text_field() {
  if (!text_field_) {
    text_field_ = make_label_with_pixel_size(13);
    // An alignment of 1 pushes the text to the label's right end, next to the control.
    text_field_->set_xalign(1);
  }
  return *text_field_;
}

void VLMPrefLabelControlViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  Gtk::Label& label = text_field();
  label.set_text(label_text);
  root.add_subview(label);
  pin_left(label, 0);
  pin_width(label, label_width);
  pin_height(label, 20);
  center_y_in_superview(label);
}
