// The account pop-up of the panes that work on one account at a time: a left-aligned label
// ("Account:" unless given) and a pop-up of the accounts of fetch_chain (the base: enabled
// accounts, no send-as aliases, no unified account, by order). The menu is made when the row
// starts and shows the account whose mail is remembered in user defaults under
// pref_choose_account_key (else the first). Each choice of the user remembers the account's mail
// there and then tells the listener once; starting tells nobody.
#pragma once

#include "Preferences/Rows/VLMPrefChooseAccountViewControllerEventProtocol.h"
#include "Preferences/Rows/VLMPrefMenuItem.h"
#include "Store/Queries/VLMFetchClauses.h"
#include "Toolkit/Controllers/VLMViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Label;
}
namespace nova::data {
class ListMonitor;
}
class VLMPrefPopUpButton;

class VLMPrefChooseAccountViewController : public VLMViewController {
 public:
  VLMPrefChooseAccountViewController();
  ~VLMPrefChooseAccountViewController() override;

  std::weak_ptr<VLMPrefChooseAccountViewControllerEventProtocol> pref_choose_account_delegatex;
  std::string pref_choose_account_key = "pref_choose_account_key";
  std::optional<std::string> label_text;
  Gtk::Label& label();
  VLMPrefPopUpButton& pop_up_button();
  // The listed accounts, made on first use (null without a store).
  nova::data::ListMonitor* monitor();

  void setup_view() override;
  // The base start, then the menu, then the remembered account shown.
  void start() override;

  // The account of the selected entry, if any.
  virtual std::optional<VLMPrefAccount> selected_account();
  virtual void select_saved();
  virtual VLMPrefMenu make_menu();
  // Remembers the entry's account and tells the listener; nothing for an entry without one.
  virtual void choose(const VLMPrefMenuItem& item);
  virtual VLMFetchClauses fetch_chain();

 private:
  Gtk::Label* label_ = nullptr;
  VLMPrefPopUpButton* pop_up_button_ = nullptr;
  std::shared_ptr<nova::data::ListMonitor> monitor_;
  bool monitor_made_ = false;
};
