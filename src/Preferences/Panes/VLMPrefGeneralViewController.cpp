/*
 * Builds the General pane as a column of rows and writes the read-marking choice into the shared
 * preference data. Two check boxes are bound by preference key alone, while the pop-up gets a menu
 * made here whose entries carry actions. A chosen entry passes its tag back to the pane, which
 * limits it to the known range before storing it.
 */
#include "Preferences/Panes/VLMPrefGeneralViewController.h"

#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Preferences/Panes/VLMPrefPaneRows.h"
#include "Preferences/Rows/VLMPrefLabelPopUpViewController.h"

VLMPrefGeneralViewController::VLMPrefGeneralViewController() { set_preferred_content_size(VLMSize{500, 120}); }

void VLMPrefGeneralViewController::setup_view() {
  add_rows();
  start();
}

void VLMPrefGeneralViewController::add_rows() {
  VLMPrefPaneRows rows(*this);
  rows.add_check_box("Notifications:", "Play sounds when receiving/sending mail", vlm_pref::notification_sound,
                     VLMPrefPaneRows::first_top);
  rows.add_check_box("", "Open Links in Background", vlm_pref::open_link_in_bg, 5);
  // Text, key and menu are set before add, because adding the row already loads its view.
  auto mark = std::make_shared<VLMPrefLabelPopUpViewController>();
  mark->label_text = vlm_localized("Mark as Read:");
  mark->pref_key = vlm_pref::mark_as_read;
  mark->pref_menu = mark_as_read_menu();
  rows.add(mark, 5);
}

VLMPrefMenu VLMPrefGeneralViewController::mark_as_read_menu() {
  static const char* const titles[] = {"On Click", "Mark on Click Delay 0.5s", "Mark on Click Delay 1s",
                                       "Mark on Click Delay 3s", "Manually Mark as Read"};
  VLMPrefMenu menu = vlm_make_pref_menu();
  // The pane holds the row and the row its menu, so a strong pointer in the actions would keep the
  // pane alive in a cycle. It also means the pane must already be owned by a shared_ptr when the
  // menu is made.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  std::int64_t tag = 0;
  for (const char* title : titles) {
    auto item = VLMPrefMenuItem::make_tag(vlm_localized(title), tag++);
    item->action = [weak](const VLMPrefMenuItem& chosen) {
      if (auto self = std::dynamic_pointer_cast<VLMPrefGeneralViewController>(weak.lock())) {
        self->mark_as_read_menu_action(chosen.tag.value_or(0));
      }
    };
    menu->append(item);
  }
  return menu;
}

void VLMPrefGeneralViewController::mark_as_read_menu_action(std::int64_t tag) {
  // The upper bound follows the titles above: five titles give tags 0 to 4. A sixth title would
  // get tag 5 and be stored as 0 unless this bound grows too.
  const std::int64_t stored = tag >= 0 && tag <= 4 ? tag : 0;
  VLMPreferenceData::shared().set_value(vlm_pref::mark_as_read, stored);
}
