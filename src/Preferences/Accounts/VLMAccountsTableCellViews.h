// The cells of the accounts table, one per column: the account's picture ("Image"), its mail
// address ("Account") and its Notifications box ("Notifications"). Each cell is filled with the
// row's account (a store handle, valid during the call). Main thread only.
#pragma once

#include "Platform/Data/Object.h"
#include "Toolkit/WidgetTables/VLMTableCellView.h"

#include <memory>
#include <optional>

namespace Gtk {
class CheckButton;
class Label;
class Picture;
}  // namespace Gtk

// What the Notifications box asks of its table when the user switched it.
class VLMAccountsNotificationsProtocol {
 public:
  virtual ~VLMAccountsNotificationsProtocol() = default;
  // The user wants the account's push notifications on or off.
  virtual void switch_push(const nova::data::ObjectId& account, bool on) = 0;
};

class VLMAccountsImageTableCellView : public VLMTableCellView {
 public:
  VLMAccountsImageTableCellView();
  ~VLMAccountsImageTableCellView() override;
  // 32 × 32, 10 points from the left, round with a thin dark border.
  Gtk::Picture* name_icon;
  // The account's picture; an account without one leaves the view empty.
  void set_object(const std::any& object) override;
};

class VLMAccountsTableCellView : public VLMTableCellView {
 public:
  VLMAccountsTableCellView();
  ~VLMAccountsTableCellView() override;
  // The mail address in the 14-point system font, 10 points from either side.
  Gtk::Label* name_field;
  void set_object(const std::any& object) override;
};

class VLMAccountsNotificationsTableCellView : public VLMTableCellView {
 public:
  VLMAccountsNotificationsTableCellView();
  ~VLMAccountsNotificationsTableCellView() override;
  // On unless the account's push state is p_none.
  Gtk::CheckButton* noty_btn;
  std::weak_ptr<VLMAccountsNotificationsProtocol> noty_delegatex;
  void set_object(const std::any& object) override;
  // The box's action: asks the table to switch the shown account's push to the box's state.
  void toggle_push();

 private:
  std::optional<nova::data::ObjectId> account_;
  bool filling_ = false;
};
