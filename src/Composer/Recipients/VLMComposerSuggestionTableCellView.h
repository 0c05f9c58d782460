// A row of the recipient suggestions: the contact's "Full Name <mail>".
#pragma once

#include "Toolkit/WidgetTables/VLMTableCellView.h"

namespace Gtk {
class Label;
}

class VLMComposerSuggestionTableCellView : public VLMTableCellView {
 public:
  VLMComposerSuggestionTableCellView();
  Gtk::Label* const contact_name_field;
  void set_object(const std::any& object) override;
};
