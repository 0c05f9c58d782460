/*
 * Reuses the sender pop-up for replies by changing its preference key and its head entries; the
 * menu, selection and storing are inherited.
 */
#include "Preferences/Rows/VLMPrefChooseGlobalReplyViewController.h"

#include "Core/Preferences/VLMPreferenceKeys.h"
#include "Core/Utilities/VLMLocalized.h"

void VLMPrefChooseGlobalReplyViewController::setup_view() {
  VLMPrefChooseSenderViewController::setup_view();
  // Must follow the base setup, which sets pref_key to the default sender; the other way round,
  // replies would overwrite that setting.
  pref_key = vlm_pref::global_reply;
}

std::vector<Glib::RefPtr<VLMPrefMenuItem>> VLMPrefChooseGlobalReplyViewController::head_items() {
  return {VLMPrefMenuItem::make_value(vlm_localized("Selected Account"), vlm_pref::sender_selected_account),
          VLMPrefMenuItem::make_separator()};
}
