// The thread list as the main window's list pane: the list itself, with its rows' context menu
// from the application's menus, and the interface dispatcher's view of it
// (VLMMessageViewControllerProtocol, which the main view finds by a dynamic cast).
//
//   nova::app::install_main_pane_factories({.list = [] { return VLMMessageListPane::make(); }});
//
// Main thread only.
#pragma once

#include "Shell/Interfaces/VLMMessageViewControllerProtocol.h"
#include "List/MessageList/VLMMessageViewController.h"

#include <memory>

// The dispatcher's calls under names of their own: the list's table_view and view answer other
// types than the protocol's, and its inbox_zero and direction are fields, so the pane cannot
// override them under the protocol's names.
class VLMMessageListDispatchBridge : public VLMMessageViewControllerProtocol {
 public:
  OVLTableView* table_view() final { return dispatched_table_view(); }
  void select_next_message() final { dispatched_select_next_message(); }
  Gtk::Widget* view() final { return dispatched_view(); }
  bool inbox_zero() const final { return dispatched_inbox_zero(); }
  message_selection_direction last_message_selection_direction() const final { return dispatched_direction(); }

 protected:
  virtual OVLTableView* dispatched_table_view() = 0;
  virtual void dispatched_select_next_message() = 0;
  virtual Gtk::Widget* dispatched_view() = 0;
  virtual bool dispatched_inbox_zero() const = 0;
  virtual message_selection_direction dispatched_direction() const = 0;
};

class VLMMessageListPane : public VLMMessageViewController, public VLMMessageListDispatchBridge {
 public:
  // A list over the process's own services, its rows' menus built by the application menu.
  static std::shared_ptr<VLMMessageListPane> make();
  explicit VLMMessageListPane(VLMMessageListServices services);

 protected:
  OVLTableView* dispatched_table_view() override;
  void dispatched_select_next_message() override;
  Gtk::Widget* dispatched_view() override;
  bool dispatched_inbox_zero() const override;
  message_selection_direction dispatched_direction() const override;
};
