// A row of the actions window: the record's title (15 pt), what it acts on (11 pt) and its state
// (9 pt), one line each. Dates read in the medium date and time styles of the current time zone,
// relative near today, from one formatter shared by every cell.
#pragma once

#include "Toolkit/WidgetTables/VLMTableCellView.h"

namespace Gtk {
class Label;
}

class VLMDateFormatter;

class VLMActionTableCellView : public VLMTableCellView {
 public:
  VLMActionTableCellView();

  Gtk::Label* action_name_field = nullptr;
  Gtk::Label* action_desc_field = nullptr;
  Gtk::Label* action_info_field = nullptr;

  static const VLMDateFormatter& date_formatter();

  // Shows a stored VLMAction (an object handle); any other object leaves the cell as it is. A
  // record with no subject to show leaves the second line empty.
  void set_object(const std::any& object) override;
};
