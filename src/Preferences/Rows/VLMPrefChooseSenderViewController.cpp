/*
 * Offers fixed choices and accounts in one pop-up and keeps the result as a single text, either a
 * mail address or a head entry's value. Setup fixes the preference key; start then builds the
 * menu, finds the stored text in it and shows that entry quietly. A user's choice travels back
 * through the entry's action to store_choice. Subclasses vary the key and the head entries, and
 * the rest follows from those two.
 */
#include "Preferences/Rows/VLMPrefChooseSenderViewController.h"

#include "Core/Preferences/VLMPreferenceData.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/ListMonitor.h"
#include "Preferences/Rows/VLMPrefAccountList.h"
#include "Preferences/Rows/VLMPrefPopUpButton.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

VLMPrefChooseSenderViewController::VLMPrefChooseSenderViewController() = default;
VLMPrefChooseSenderViewController::~VLMPrefChooseSenderViewController() = default;

nova::data::ListMonitor* VLMPrefChooseSenderViewController::monitor() {
  // A null monitor is remembered too, so the store is asked once per row and not again on each
  // menu.
  if (!monitor_made_) {
    monitor_made_ = true;
    monitor_ = vlm_pref_account_monitor(
        VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::all, std::nullopt));
  }
  return monitor_.get();
}

void VLMPrefChooseSenderViewController::setup_view() {
  VLMPrefLabelPopUpViewController::setup_view();
  // Has to be in place before start, where select_current reads the stored text under this key.
  pref_key = vlm_pref::default_sender;
}

void VLMPrefChooseSenderViewController::start() {
  VLMPrefLabelPopUpViewController::start();
  // Selecting works by index in the button's menu, so the new menu must be set first.
  pop_up_button().set_menu(make_menu());
  select_current();
}

std::vector<Glib::RefPtr<VLMPrefMenuItem>> VLMPrefChooseSenderViewController::head_items() {
  return {VLMPrefMenuItem::make_value(vlm_localized("Selected Account"), vlm_pref::sender_selected_account),
          VLMPrefMenuItem::make_value(vlm_localized("Last Used"), vlm_pref::sender_last_used),
          VLMPrefMenuItem::make_value(vlm_localized("Ask"), vlm_pref::sender_ask), VLMPrefMenuItem::make_separator()};
}

VLMPrefMenu VLMPrefChooseSenderViewController::make_menu() {
  VLMPrefMenu menu = vlm_make_pref_menu();
  for (auto& item : head_items()) menu->append(item);
  for (auto& account : vlm_pref_listed_accounts(monitor())) menu->append(VLMPrefMenuItem::make_account(account));
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // Actions are attached after the menu is complete, so head entries and accounts share one
  // handler. Separators get it too, which is harmless because store_choice ignores entries with
  // neither account nor value.
  for (const auto& item : vlm_pref_menu_items(menu)) {
    item->action = [weak](const VLMPrefMenuItem& chosen) {
      if (auto self = std::dynamic_pointer_cast<VLMPrefChooseSenderViewController>(weak.lock())) {
        self->store_choice(chosen);
      }
    };
  }
  return menu;
}

void VLMPrefChooseSenderViewController::select_current() {
  VLMPrefPopUpButton& pop_up = pop_up_button();
  std::optional<guint> selected;
  if (auto stored = VLMPreferenceData::shared().get_text(pref_key)) {
    const auto items = vlm_pref_menu_items(pop_up.menu());
    for (guint i = 0; i < items.size() && !selected; ++i) {
      const auto& item = items[i];
      // An entry without a value does not equal the stored text, so separators cannot match.
      // Indexes count the head entries: with the four here, the first account is 4 and the second
      // 5, while a head of two entries would put the first account at 2.
      if ((item->account && item->account->mail == *stored) || item->value == *stored) selected = i;
    }
  }
  // Nothing stored and nothing matching both arrive here as an empty index; neither writes to the
  // preferences.
  pop_up.select_quietly(selected);
}

void VLMPrefChooseSenderViewController::store_choice(const VLMPrefMenuItem& item) {
  // The account is checked first, so an entry carrying both would be stored by its mail.
  if (item.account) {
    VLMPreferenceData::shared().set_value(pref_key, item.account->mail);
  } else if (item.value) {
    VLMPreferenceData::shared().set_value(pref_key, *item.value);
  }
}
