/*
 * Shows one action record as three stacked labels: title, description and info. The constructor
 * fixes the layout once, and set_object later fills the labels from the record it is given, which
 * has to happen inside a store transaction because the texts are read there.
 */
#include "Actions/Window/VLMActionTableCellView.h"

#include "Actions/Window/VLMActionRowTexts.h"
#include "Core/Dates/VLMDateFormatter.h"
#include "Platform/Data/Object.h"
#include "Toolkit/Helpers/VLMLabel.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/label.h>

VLMActionTableCellView::VLMActionTableCellView()
    : action_name_field(make_label_with_point_size(15)),
      action_desc_field(make_label_with_point_size(11)),
      action_info_field(make_label_with_point_size(9)) {
  for (Gtk::Label* field : {action_name_field, action_desc_field, action_info_field}) add_subview(*field);
  pin_top(*action_name_field, 5);
  pin_left(*action_name_field, 10);
  pin_right(*action_name_field, 5);
  pin_height(*action_name_field, 20);
  // The labels follow each other without gaps: 5 above, then heights of 20, 20 and 15, so the
  // content ends 60 below the top. A change to one height moves the labels under it.
  place_below(*action_desc_field, *action_name_field, 0);
  pin_left(*action_desc_field, 10);
  pin_right(*action_desc_field, 55);
  pin_height(*action_desc_field, 20);
  place_below(*action_info_field, *action_desc_field, 0);
  pin_left(*action_info_field, 10);
  pin_right(*action_info_field, 55);
  pin_height(*action_info_field, 15);
}

const VLMDateFormatter& VLMActionTableCellView::date_formatter() {
  // Created on the first call and shared by all cells, so filling a row does not build a
  // formatter.
  static const std::unique_ptr<VLMDateFormatter> formatter =
      VLMDateFormatter::with_styles(VLMDateFormatter::Style::medium, VLMDateFormatter::Style::medium, true);
  return *formatter;
}

void VLMActionTableCellView::set_object(const std::any& object) {
  // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
  // object ends at the check below.
  const auto* handle = std::any_cast<nova::data::Object>(&object);
  VLMAction action = handle ? VLMAction::cast(*handle) : VLMAction();
  // Returns before the base class or the labels are touched, so the cell keeps what it showed
  // before.
  if (!action) return;
  VLMTableCellView::set_object(object);
  const VLMActionRowTexts texts = vlm_action_row_texts(action, date_formatter());
  action_name_field->set_text(texts.title);
  // Written even without a description, so a cell filled again does not keep the previous record's
  // text.
  action_desc_field->set_text(texts.description.value_or(""));
  action_info_field->set_text(texts.info);
}
