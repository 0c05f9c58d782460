/*
 * Draws a round colour swatch and turns a click on it into a colour choice. The click pops up the
 * palette's menu, whose items activate an action installed on the well itself; the action's
 * parameter goes through color_chosen to the listener. A choice doesn't recolour the well: that
 * happens when its owner calls set_gmail_color.
 */
#include "Preferences/Organize/VLMGmailColorWell.h"

#include "Toolkit/Appearance/VLMDarkMode.h"

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/snapshot.h>

namespace {
constexpr const char* well_group = "well";
constexpr const char* well_action = "label-color";
}  // namespace

VLMGmailColorWell::VLMGmailColorWell() {
  set_name("VLMGmailColorWell");
  set_overflow(Gtk::Overflow::HIDDEN);
  auto group = Gio::SimpleActionGroup::create();
  // The parameter type has to match the one the menu items carry, or GTK leaves them disabled.
  auto action = Gio::SimpleAction::create(well_action, Glib::VariantType(VLMGmailPalette::menu_parameter_type));
  action->signal_activate().connect([this](const Glib::VariantBase& parameter) { color_chosen(parameter); });
  group->add_action(action);
  insert_action_group(well_group, group);
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  click->signal_pressed().connect([this](int, double, double) { mouse_down(); });
  add_controller(click);
}

VLMGmailColorWell::~VLMGmailColorWell() {
  // A popover attached with set_parent must be detached by hand before its parent goes away.
  if (menu_) menu_->unparent();
}

void VLMGmailColorWell::set_gmail_color(VLMGmailPalette::Entry color) {
  gmail_color_ = std::move(color);
  color_set_ = true;
  queue_draw();
}

void VLMGmailColorWell::mouse_down() {
  // The menu model is built anew for each click, while the popover is made once and reused.
  auto model = VLMGmailPalette::shared().color_menu(std::nullopt, std::string(well_group) + "." + well_action);
  if (!menu_) {
    menu_ = std::make_unique<Gtk::PopoverMenu>(model);
    menu_->set_parent(*this);
    menu_->set_has_arrow(false);
    menu_->set_position(Gtk::PositionType::BOTTOM);
  } else {
    menu_->set_menu_model(model);
  }
  menu_->popup();
}

void VLMGmailColorWell::color_chosen(const Glib::VariantBase& parameter) {
  auto choice = VLMGmailPalette::shared().menu_choice(parameter);
  // A choice without a palette entry is dropped, and the listener isn't told.
  if (!choice || !choice->entry) return;
  if (gmail_color_well_delegatex) gmail_color_well_delegatex(choice->entry);
}

void VLMGmailColorWell::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                      int& natural_baseline) const {
  minimum = natural = 16;
  // Minus one tells GTK the well has no baseline.
  minimum_baseline = natural_baseline = -1;
}

void VLMGmailColorWell::size_allocate_vfunc(int, int, int) {
  // GTK expects a widget with its own popover to present it on each allocation, so that it follows
  // the well.
  if (menu_) menu_->present();
}

void VLMGmailColorWell::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const float width = static_cast<float>(get_width());
  const float height = static_cast<float>(get_height());
  graphene_rect_t bounds;
  graphene_rect_init(&bounds, 0, 0, width, height);
  GskRoundedRect round;
  // Half the shorter side makes a circle: radius 8 at 16 by 16.
  gsk_rounded_rect_init_from_rect(&round, &bounds, std::min(width, height) / 2);
  GtkSnapshot* s = snapshot->gobj();
  // Light grey until a colour is set; a label without one shows no fill.
  GdkRGBA fill = color_set_ ? GdkRGBA{0, 0, 0, 0} : GdkRGBA{0.83f, 0.83f, 0.83f, 1.0f};
  if (gmail_color_) {
    const auto& color = gmail_color_->color();
    fill = GdkRGBA{static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue), 1.0f};
  }
  // The clip rounds the fill alone; the border follows after the pop, so its outer edge isn't cut.
  gtk_snapshot_push_rounded_clip(s, &round);
  gtk_snapshot_append_color(s, &fill, &bounds);
  gtk_snapshot_pop(s);
  const bool dark = VLMDarkMode::dark_flag();
  const GdkRGBA edge = dark ? GdkRGBA{0.83f, 0.83f, 0.83f, 1.0f} : GdkRGBA{0, 0, 0, 0.2f};
  const float widths[4] = {1, 1, 1, 1};
  const GdkRGBA edges[4] = {edge, edge, edge, edge};
  gtk_snapshot_append_border(s, &round, widths, edges);
}
