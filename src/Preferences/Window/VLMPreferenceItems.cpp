/*
 * Keeps the table that maps a toolbar identifier to its label, image and pane factory, and a
 * separate list of what the toolbar offers. Lookups scan the table, and a pane is built only when
 * an item's factory is called.
 */
#include "Preferences/Window/VLMPreferenceItems.h"

#include "Preferences/Accounts/VLMPrefAccountViewController.h"
#include "Preferences/Organize/VLMPrefOrganizeViewController.h"
#include "Preferences/Panes/VLMPrefAdvancedViewController.h"
#include "Preferences/Panes/VLMPrefEmptyViewController.h"
#include "Preferences/Panes/VLMPrefGeneralViewController.h"
#include "Preferences/Signature/VLMPrefSignatureViewController.h"

namespace {

template <class Pane>
std::shared_ptr<VLMViewController> make_pref_pane() {
  // Each call makes a new pane, owned by a shared pointer from the start, which panes that call
  // shared_from_this() need.
  return std::make_shared<Pane>();
}

}  // namespace

const std::vector<VLMPreferenceItem>& vlm_preference_items() {
  using namespace vlm_pref_item;
  // Built once on the first call and constant afterwards, so pointers into it stay valid.
  static const std::vector<VLMPreferenceItem> items = {
      {general, "General", "prefs-general", &make_pref_pane<VLMPrefGeneralViewController>},
      {accounts, "Accounts", "prefs-accounts", &make_pref_pane<VLMPrefAccountViewController>},
      {signature, "Signature", "prefs-signatures", &make_pref_pane<VLMPrefSignatureViewController>},
      {organize, "Organize", "prefs-organize", &make_pref_pane<VLMPrefOrganizeViewController>},
      {alias, "Aliases", "prefs-aliases", &make_pref_pane<VLMPrefAliasViewController>},
      {advanced, "Advanced", "prefs-advanced", &make_pref_pane<VLMPrefAdvancedViewController>},
  };
  return items;
}

const VLMPreferenceItem* vlm_preference_item(const std::string& identifier) {
  for (const auto& item : vlm_preference_items()) {
    // Compares the text, not the pointers, and case counts: "alias" is found, "Alias" gives null.
    if (identifier == item.identifier) return &item;
  }
  return nullptr;
}

const std::vector<std::string>& vlm_offered_preference_items() {
  using namespace vlm_pref_item;
  // An identifier left out here can still be looked up. A new pane for the toolbar needs an entry
  // in both lists.
  static const std::vector<std::string> offered = {general, accounts, signature, organize, advanced};
  return offered;
}
