// The message list as the interface dispatcher drives it (implemented by the thread list).
// Main thread only.
#pragma once

#include "Shell/Interfaces/VLMMessageSelectionDirection.h"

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
  // The list shows an empty inbox (no rows, not searching); the viewer then shows its picture.
  virtual bool inbox_zero() const { return false; }
  // The direction of the last selection move; the viewer slides its pages along it.
  virtual message_selection_direction last_message_selection_direction() const { return message_selection_direction::none; }
};
