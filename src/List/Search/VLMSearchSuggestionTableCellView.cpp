/*
 * Shows a contact in a single label that fills the cell, its text rewritten whenever the row is
 * given another contact.
 */
#include "List/Search/VLMSearchSuggestionTableCellView.h"

#include "Contacts/Records/VLMContactUtility.h"
#include "Platform/Data/Object.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/label.h>

VLMSearchSuggestionTableCellView::VLMSearchSuggestionTableCellView() : contact_name_field(make_label_with_pixel_size(13)) {
  add_subview(*contact_name_field);
  pin_left(*contact_name_field, 5);
  pin_right(*contact_name_field, 5);
  pin_top(*contact_name_field, 0);
  pin_bottom(*contact_name_field, 0);
}

void VLMSearchSuggestionTableCellView::set_object(const std::any& object) {
  // The pointer form of any_cast yields null for another type instead of throwing, so such an
  // object ends at the return below and the label keeps its earlier text.
  const auto* handle = std::any_cast<nova::data::Object>(&object);
  VLMContact contact = handle ? VLMContact::cast(*handle) : VLMContact();
  if (!contact) return;
  VLMTableCellView::set_object(object);
  contact_name_field->set_text(VLMContactUtility::display_string(contact));
}
