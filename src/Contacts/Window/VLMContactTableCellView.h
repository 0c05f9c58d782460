// A row of the contacts window: the mail with name and rank (15 px) over the contact's origin
// (11 px), each line 20 high, 5 from the top and 5 apart, 10 from the left and 5 from the right.
#pragma once

#include "Toolkit/WidgetTables/VLMTableCellView.h"

namespace Gtk {
class Label;
}

class VLMContactTableCellView : public VLMTableCellView {
 public:
  VLMContactTableCellView();

  Gtk::Label* contact_name_field = nullptr;
  Gtk::Label* contact_name_sub_field = nullptr;

  // Shows a stored VLMContact (an object handle) with VLMContactRowTexts; any other object leaves
  // the cell as it is. A line the contact has no text for is left empty, so that a cell that
  // showed another row before keeps nothing of it.
  void set_object(const std::any& object) override;
};
