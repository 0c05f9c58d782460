#include "Composer/Recipients/VLMComposerSingleRecipientViewController.h"

#include "Composer/Recipients/VLMComposerRecipientsViewController.h"
#include "Composer/Recipients/VLMRecipientDescField.h"
#include "Composer/Recipients/VLMRecipientHeights.h"
#include "Composer/Recipients/VLMRecipientScrollField.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"

#include <gtkmm/separator.h>
#include <gtkmm/text.h>

namespace {
// Widgets the row made but never placed are still its own to free.
template <class W>
void free_unplaced(W* widget) {
  if (widget && !widget->get_parent()) delete widget;
}
}  // namespace

VLMComposerSingleRecipientViewController::VLMComposerSingleRecipientViewController(recipient_type type) : type(type) {}

VLMComposerSingleRecipientViewController::~VLMComposerSingleRecipientViewController() {
  if (field_content_ && field_content_->get_parent() == nullptr && !field_scroll_) delete field_content_;
  free_unplaced(field_scroll_);
  free_unplaced(field_desc_);
  free_unplaced(field_separator_);
}

VLMRecipientDescField& VLMComposerSingleRecipientViewController::field_desc() {
  if (!field_desc_) {
    field_desc_ = Gtk::make_managed<VLMRecipientDescField>();
    field_desc_->set_text(VLMAddressUtility::address_type_label(type));
  }
  return *field_desc_;
}

Gtk::Widget& VLMComposerSingleRecipientViewController::field_content() {
  if (!field_content_) field_content_ = make_content_field();
  return *field_content_;
}

VLMRecipientScrollField& VLMComposerSingleRecipientViewController::field_scroll() {
  if (!field_scroll_) {
    field_scroll_ = Gtk::make_managed<VLMRecipientScrollField>();
    field_scroll_->set_child(field_content());
  }
  return *field_scroll_;
}

Gtk::Separator& VLMComposerSingleRecipientViewController::field_separator() {
  if (!field_separator_) field_separator_ = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
  return *field_separator_;
}

Gtk::Widget* VLMComposerSingleRecipientViewController::make_content_field() {
  auto* field = Gtk::make_managed<Gtk::Text>();
  field->set_hexpand(true);
  return field;
}

VLMSize VLMComposerSingleRecipientViewController::content_size() { return {}; }

void VLMComposerSingleRecipientViewController::control_text_did_change() { height_rule(); }

void VLMComposerSingleRecipientViewController::height_rule() {
  const VLMSize size = content_size();
  const VLMRowHeight height = vlm_row_height(size.height, min_height, max_height);
  field_content().set_size_request(-1, static_cast<int>(height.field));
  asked_height_ = height.row;
  if (auto pane = single_recipient_delegatex.lock()) pane->row_height_changed(*this, size.width, height.row);
}

void VLMComposerSingleRecipientViewController::setup_view() {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  VLMRecipientDescField& desc = field_desc();
  root.add_subview(desc);
  pin_top(desc, 8);
  match_superview_height(desc);
  pin_left(desc, 0);
  // As wide as its text, so that the field takes the rest of the row.
  int minimum = 0, natural = 0, minimum_baseline = 0, natural_baseline = 0;
  desc.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimum_baseline, natural_baseline);
  pin_width(desc, natural);

  VLMRecipientScrollField& scroll = field_scroll();
  root.add_subview(scroll);
  pin_top(scroll, type == recipient_type::subject ? 3 : 8);
  match_superview_height(scroll);
  pin_right(scroll, 0);
  place_right_of(scroll, desc, type == recipient_type::to ? 20 : 5);

  Gtk::Separator& separator = field_separator();
  root.add_subview(separator);
  pin_bottom(separator, 0);
  pin_height(separator, 1);
  match_superview_width(separator);
  center_x_in_superview(separator);
}
