// The sender pop-up of the Advanced pane, bound to "pref_default_sender": the head entries
// ("Selected Account", "Last Used", "Ask", a separator), then every account and send-as alias of
// the store but the unified account, enabled or not, by order. It shows the entry of the stored
// text (an account's exact mail or a head entry's value); when none matches (an account since
// removed) it shows the first entry and the stored text stays until the user chooses.
#pragma once

#include "Preferences/Rows/VLMPrefLabelPopUpViewController.h"

#include <memory>
#include <vector>

namespace nova::data {
class ListMonitor;
}

class VLMPrefChooseSenderViewController : public VLMPrefLabelPopUpViewController {
 public:
  VLMPrefChooseSenderViewController();
  ~VLMPrefChooseSenderViewController() override;

  // The listed accounts, made on first use (null without a store).
  nova::data::ListMonitor* monitor();

  void setup_view() override;
  // The base start, then the menu, then the stored choice shown.
  void start() override;

  virtual void select_current();
  virtual VLMPrefMenu make_menu();
  // The entries above the accounts.
  virtual std::vector<Glib::RefPtr<VLMPrefMenuItem>> head_items();
  // Stores the entry's account mail or value under pref_key; nothing for any other entry.
  virtual void store_choice(const VLMPrefMenuItem& item);

 private:
  std::shared_ptr<nova::data::ListMonitor> monitor_;
  bool monitor_made_ = false;
};
