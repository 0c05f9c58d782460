// The pop-up button of the preference rows: a drop-down over a preference menu, its entries shown
// by title and its separators as lines that cannot be chosen. Choosing an entry runs the entry's
// action; selecting one from code (select_quietly) runs nothing. Main thread only.
#pragma once

#include "Preferences/Rows/VLMPrefMenuItem.h"

#include <gtkmm/dropdown.h>

#include <optional>

class VLMPrefPopUpButton : public Gtk::DropDown {
 public:
  VLMPrefPopUpButton();

  // Shows the menu (none: an empty one), its first entry selected.
  void set_menu(VLMPrefMenu menu);
  const VLMPrefMenu& menu() const { return menu_; }

  // Selects the entry at `index` (the first one when it is outside the menu) without running
  // any action.
  void select_quietly(std::optional<guint> index);
  // The selected entry, or null.
  Glib::RefPtr<VLMPrefMenuItem> selected_item() const;
  // The titles of the entries, in order (separators as the empty title).
  std::vector<std::string> titles() const;

 private:
  void selection_changed();

  VLMPrefMenu menu_;
  bool quiet_ = false;
};

// The look of the controls of the preference rows, which are 20 points high (once per display).
void vlm_install_pref_row_style();
