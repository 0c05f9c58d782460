// One row of the search box's contact suggestions: the contact's name and mail
// ("Ann Lee <ann@x.org>", "<ann@x.org>" without a name) in the system font 13 pixels high, 5 from
// either side, cut at the end.
#pragma once

#include "Toolkit/WidgetTables/VLMTableCellView.h"

namespace Gtk {
class Label;
}

class VLMSearchSuggestionTableCellView : public VLMTableCellView {
 public:
  VLMSearchSuggestionTableCellView();

  Gtk::Label* contact_name_field = nullptr;

  // A contact's handle shows the contact; anything else is ignored.
  void set_object(const std::any& object) override;
};
