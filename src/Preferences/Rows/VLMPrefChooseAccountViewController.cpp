/*
 * Lets the user pick one account and remembers it by mail address in user defaults. Setup lays out
 * the label and pop-up; start then fills the menu from the account monitor and selects the
 * remembered entry without reporting it. A user's choice runs the entry's action, which leads to
 * choose, where the mail is saved and the listener told. The chain, menu, selection and choice are
 * virtual, so a subclass can replace one step and keep the others.
 */
#include "Preferences/Rows/VLMPrefChooseAccountViewController.h"

#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Preferences/Rows/VLMPrefAccountList.h"
#include "Preferences/Rows/VLMPrefPopUpButton.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/label.h>

VLMPrefChooseAccountViewController::VLMPrefChooseAccountViewController() = default;

VLMPrefChooseAccountViewController::~VLMPrefChooseAccountViewController() {
  // A managed widget belongs to its container once added. One that was created but has no parent
  // has no such owner and is deleted here.
  if (label_ && !label_->get_parent()) delete label_;
  if (pop_up_button_ && !pop_up_button_->get_parent()) delete pop_up_button_;
}

Gtk::Label& VLMPrefChooseAccountViewController::label() {
  if (!label_) label_ = make_label();
  return *label_;
}

VLMPrefPopUpButton& VLMPrefChooseAccountViewController::pop_up_button() {
  if (!pop_up_button_) pop_up_button_ = Gtk::make_managed<VLMPrefPopUpButton>();
  return *pop_up_button_;
}

nova::data::ListMonitor* VLMPrefChooseAccountViewController::monitor() {
  // The flag, not the pointer, records the attempt, so a null result is kept as well and a store
  // that appears later is not picked up by this row. fetch_chain is asked just this once, so what
  // an override depends on must be ready before the first call.
  if (!monitor_made_) {
    monitor_made_ = true;
    monitor_ = vlm_pref_account_monitor(fetch_chain());
  }
  return monitor_.get();
}

VLMFetchClauses VLMPrefChooseAccountViewController::fetch_chain() {
  return VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::enabled, false);
}

void VLMPrefChooseAccountViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  Gtk::Label& title = label();
  title.set_text(label_text.value_or(vlm_localized("Account:")));
  root.add_subview(title);
  pin_left(title, 5);
  pin_top(title, 2);
  pin_width(title, 60);
  pin_height(title, 20);

  VLMPrefPopUpButton& pop_up = pop_up_button();
  root.add_subview(pop_up);
  // The label spans 5 to 65, so the pop-up begins at 75 and takes the remaining width up to 5 from
  // the right edge.
  place_right_of(pop_up, title, 10);
  pin_right(pop_up, 5);
  pin_top(pop_up, 0);
  pin_height(pop_up, 20);
}

void VLMPrefChooseAccountViewController::start() {
  VLMViewController::start();
  // The menu goes in before the selection, because select_saved searches the button's current menu
  // and selects by index.
  pop_up_button().set_menu(make_menu());
  select_saved();
}

VLMPrefMenu VLMPrefChooseAccountViewController::make_menu() {
  VLMPrefMenu menu = vlm_make_pref_menu();
  // The actions live in a menu held by this row's button, so they refer back weakly to avoid
  // keeping the row alive.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  for (auto& account : vlm_pref_listed_accounts(monitor())) {
    auto item = VLMPrefMenuItem::make_account(account);
    item->action = [weak](const VLMPrefMenuItem& chosen) {
      if (auto self = std::dynamic_pointer_cast<VLMPrefChooseAccountViewController>(weak.lock())) self->choose(chosen);
    };
    menu->append(item);
  }
  return menu;
}

void VLMPrefChooseAccountViewController::select_saved() {
  VLMPrefPopUpButton& pop_up = pop_up_button();
  std::optional<guint> selected;
  if (auto saved = nova::UserDefaults::standard().string_for_key(pref_choose_account_key)) {
    const auto items = vlm_pref_menu_items(pop_up.menu());
    // The loop stops at the first match, so of two accounts with the same mail the earlier is
    // shown. The test is whether an index was found, not its value, so a match at 0 also ends it.
    for (guint i = 0; i < items.size() && !selected; ++i) {
      if (items[i]->account && items[i]->account->mail == *saved) selected = i;
    }
  }
  // Without a match the index stays empty, and the saved mail is left as it was.
  pop_up.select_quietly(selected);
}

std::optional<VLMPrefAccount> VLMPrefChooseAccountViewController::selected_account() {
  auto item = pop_up_button().selected_item();
  if (!item || !item->account) return std::nullopt;
  return item->account;
}

void VLMPrefChooseAccountViewController::choose(const VLMPrefMenuItem& item) {
  if (!item.account || item.account->mail.empty()) return;
  auto& defaults = nova::UserDefaults::standard();
  // Saved before the listener is told, so a listener that reads the setting finds the new account.
  // If the listener has gone, the choice is still remembered.
  defaults.set_string(pref_choose_account_key, item.account->mail);
  defaults.synchronize();
  if (auto listener = pref_choose_account_delegatex.lock()) listener->pref_choose_account_changed(*item.account);
}
