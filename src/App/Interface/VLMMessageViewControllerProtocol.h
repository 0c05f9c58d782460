// The message list as the interface dispatcher drives it (implemented by the thread list).
// Main thread only.
#pragma once

namespace Gtk {
class Widget;
}
class OVLTableView;

class VLMMessageViewControllerProtocol {
 public:
  virtual ~VLMMessageViewControllerProtocol() = default;

  // The list's table; null while it has none.
  virtual OVLTableView* table_view() = 0;
  // Selects the row after the anchor (the last row stays the last) and scrolls it into view.
  virtual void select_next_message() = 0;
  // The widget the list is shown in (menus pop up on it); null while it has none.
  virtual Gtk::Widget* view() = 0;
};
