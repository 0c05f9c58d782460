/*
 * Builds the toolkit's plain labels; the sized variants start from make_label and add a single
 * Pango size attribute, leaving the rest of the font to the theme.
 */
#include "Toolkit/Helpers/VLMLabel.h"

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

Gtk::Label* make_label() {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_ellipsize(Pango::EllipsizeMode::END);
  label->set_selectable(false);
  label->set_focusable(false);
  label->set_can_focus(false);
  label->set_xalign(0);
  return label;
}

namespace {

Gtk::Label* make_label_with_size(Pango::Attribute size) {
  Gtk::Label* label = make_label();
  Pango::AttrList attributes;
  attributes.insert(size);
  label->set_attributes(attributes);
  return label;
}

}  // namespace

Gtk::Label* make_label_with_pixel_size(double pixels) {
  // Pango counts in units of 1/1024, so 13.5 pixels become 13824. An absolute size ignores the
  // font resolution.
  return make_label_with_size(Pango::Attribute::create_attr_size_absolute(static_cast<int>(pixels * PANGO_SCALE)));
}

Gtk::Label* make_label_with_point_size(double points) {
  // Sizes in points are scaled by the font resolution, unlike those above.
  return make_label_with_size(Pango::Attribute::create_attr_size(static_cast<int>(points * PANGO_SCALE)));
}
