#include "Composer/Recipients/VLMComposerSuggestionTableCellView.h"

#include "Composer/Recipients/VLMRecipientStyle.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Platform/Data/Object.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/label.h>

VLMComposerSuggestionTableCellView::VLMComposerSuggestionTableCellView()
    : contact_name_field(make_label_with_point_size(vlm_token_font_points)) {
  add_subview(*contact_name_field);
  pin_left(*contact_name_field, 5);
  pin_right(*contact_name_field, 5);
  pin_top(*contact_name_field, 0);
  match_superview_height(*contact_name_field);
}

void VLMComposerSuggestionTableCellView::set_object(const std::any& object) {
  const auto* handle = std::any_cast<nova::data::Object>(&object);
  const VLMContact contact = handle ? VLMContact::cast(*handle) : VLMContact();
  if (!contact) return;
  VLMTableCellView::set_object(object);
  contact_name_field->set_text(VLMContactUtility::display_string(contact));
}
