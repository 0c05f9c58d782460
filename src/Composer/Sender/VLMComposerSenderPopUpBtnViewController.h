// The top row of a composer window: a button with the sending account's picture and mail that
// pops up a menu of the other enabled accounts and send-as aliases (every enabled account and
// alias but the unified one, by `order`, kept live by a list monitor). Choosing one makes it the
// message's sender, marks the message changed and has the composer's editor swap the signature;
// the composer then moves the message to a new draft of that account. When the sender leaves the
// list (disabled or removed), the first listed account takes its place the same way.
//
// The layer tree of the button lives in a child layer controller filling the row. Main thread
// only.
#pragma once

#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Composer/Sender/OVLComposerAccountButtonView.h"
#include "Platform/Data/ListMonitor.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Layer/OVLPopUpButtonViewProtocol.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gio {
class Menu;
class SimpleActionGroup;
}  // namespace Gio

class VLMComposerViewController;

class VLMComposerSenderPopUpBtnViewController : public VLMComposerBaseViewController,
                                                public OVLPopUpButtonViewProtocol,
                                                public nova::data::ListMonitorObserver {
 public:
  // One account (or alias) of the list, as read from the store.
  struct SenderAccount {
    VLMShadowRef<VLMAccount> account;
    std::string zguid;
    std::optional<std::string> mail;
  };

  // The menu's actions: "sender.change_account" with the index of the item's account.
  static constexpr const char* action_group = "sender";
  static constexpr const char* change_account_action = "change_account";

  // A row for the composer (a VLMComposerViewController, held weakly).
  static std::shared_ptr<VLMComposerSenderPopUpBtnViewController> make(std::weak_ptr<VLMViewController> composer);
  ~VLMComposerSenderPopUpBtnViewController() override;

  std::weak_ptr<VLMComposerViewController> composer_sender_pop_up_delegatex;
  // The account the button shows.
  std::optional<SenderAccount> current_account;

  // Made on first use.
  const std::shared_ptr<OVLComposerAccountButtonView>& composer_account_drop_btn();
  // Every enabled account and alias but the unified account, by order; made on first use, null
  // without a store.
  const std::shared_ptr<nova::data::ListMonitor>& monitor();
  // The monitor's accounts, in order.
  std::vector<SenderAccount> accounts();
  // The layer controller that shows the button.
  const std::shared_ptr<OVLNSViewController>& layer_controller();

  // Keeps the message, follows the monitor, supplies the button's menu and shows the account of
  // the message's sender (else the first listed), without changing the sender.
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;
  void setup_view() override;

  // The button joins the row's layer tree and fills it.
  void add_account_button();
  // The mail of current_account ("Unknown" without one) and its picture.
  void update_account_button();
  // Makes the account the sender: the button, the message's sender (marked changed) and, through
  // the composer, the signature and the move to a new draft. Nothing for the current account.
  void select_account(const std::optional<SenderAccount>& account);
  // The other accounts with a mail, each an item of the change_account action; no check marks.
  std::shared_ptr<Gio::Menu> build_account_menu();
  // The menu item's choice: the account at that index of the last menu built.
  void change_account(int index);
  // Shows the stored account on the button without touching the message (a change of sender
  // put back).
  void show_account(const VLMShadowRef<VLMAccount>& account);
  // When current_account is no longer listed, the first listed account is selected.
  void keep_sender_valid();

  // OVLPopUpButtonViewProtocol
  std::shared_ptr<Gio::MenuModel> popup_menu() override;
  // nova::data::ListMonitorObserver
  void did_insert_object(nova::data::ListMonitor&, nova::data::ObjectId, std::size_t) override;
  void did_delete_object(nova::data::ListMonitor&, nova::data::ObjectId, std::size_t) override;
  void list_did_change(nova::data::ListMonitor&) override;
  void list_did_refetch(nova::data::ListMonitor&) override;

 private:
  std::shared_ptr<VLMComposerSenderPopUpBtnViewController> shared_self();
  const std::shared_ptr<Gio::SimpleActionGroup>& menu_actions();

  std::shared_ptr<OVLComposerAccountButtonView> composer_account_drop_btn_;
  std::shared_ptr<nova::data::ListMonitor> monitor_;
  bool observing_ = false;
  std::shared_ptr<OVLNSViewController> layer_controller_;
  std::shared_ptr<Gio::SimpleActionGroup> menu_actions_;
  // The accounts of the last menu built, by item index.
  std::vector<SenderAccount> menu_accounts_;
  // An insertion or deletion came with the change being reported.
  bool list_changed_ = false;
};
