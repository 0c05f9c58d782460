// The base of the labelled preference rows: a right-aligned label of `label_width` points at the
// row's left edge, and the key of the preference store the row's control is bound to. A row is
// as wide as its pane and 20 points high; the pane sets the texts and the key before the row's
// view loads, and the row reads its setting then.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"

#include <string>

namespace Gtk {
class Label;
}

class VLMPrefLabelControlViewController : public VLMViewController {
 public:
  VLMPrefLabelControlViewController();
  ~VLMPrefLabelControlViewController() override;

  double label_width = 190;
  std::string label_text;
  std::string pref_key;  // empty: bound to nothing
  // The label (13-point system font, right-aligned).
  Gtk::Label& text_field();

  // Sets and places the label.
  void setup_view() override;

  // The gap between the label and the control.
  static constexpr double control_spacing = 10;

 private:
  Gtk::Label* text_field_ = nullptr;
};
