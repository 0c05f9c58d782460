/*
 * Lays out two labels once in the constructor and afterwards only changes their texts, so one cell
 * can show different contacts in turn.
 */
#include "Contacts/Window/VLMContactTableCellView.h"

#include "Contacts/Window/VLMContactRowTexts.h"
#include "Platform/Data/Object.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/label.h>

VLMContactTableCellView::VLMContactTableCellView()
    : contact_name_field(make_label_with_pixel_size(15)), contact_name_sub_field(make_label_with_pixel_size(11)) {
  add_subview(*contact_name_field);
  add_subview(*contact_name_sub_field);
  pin_top(*contact_name_field, 5);
  pin_left(*contact_name_field, 10);
  pin_right(*contact_name_field, 5);
  pin_height(*contact_name_field, 20);
  // Counted from the top, the name line covers 5 to 25 and this one, after a gap of 5, covers 30
  // to 50.
  place_below(*contact_name_sub_field, *contact_name_field, 5);
  pin_left(*contact_name_sub_field, 10);
  pin_right(*contact_name_sub_field, 5);
  pin_height(*contact_name_sub_field, 20);
}

void VLMContactTableCellView::set_object(const std::any& object) {
  // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
  // object ends at the check below.
  const auto* handle = std::any_cast<nova::data::Object>(&object);
  VLMContact contact = handle ? VLMContact::cast(*handle) : VLMContact();
  if (!contact) return;
  // The base class gets the object only after the check, so a refused object changes neither its
  // state nor the labels.
  VLMTableCellView::set_object(object);
  contact_name_field->set_text(vlm_contact_first_line(contact).value_or(""));
  contact_name_sub_field->set_text(vlm_contact_second_line(contact).value_or(""));
}
