/*
 * Paints the current text colour as a rounded rectangle and runs the popover that picks another. A
 * press goes to pop_up_menu, which has the menu built on first use; a clicked row closes it and
 * passes its index to act_toolbar_color, which sends the colour's CSS text without touching
 * toolbar_color. Reported colours enter through update_value, and painted_color combines them with
 * isEnabled at each snapshot, so both setters just store and queue a redraw. The popover is
 * parented by hand, which the destructor and size_allocate_vfunc have to account for.
 */
#include "Composer/Toolbar/VLMToolbarColorWell.h"

#include "Composer/Toolbar/VLMToolbarCommandTitles.h"
#include "Composer/Toolbar/VLMToolbarImages.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <gdkmm/rgba.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/snapshot.h>
#include <graphene.h>
#include <gsk/gsk.h>

#include <string_view>

namespace {

constexpr float corner_radius = 5;

// "rgba(1,2,3,0.5)" or "rgb(1,2,3)" without its wrapping.
std::string_view unwrapped(std::string_view text) {
  // At most one prefix is removed, and plain text passes through: "rgba(1,2,3,0.5)" gives
  // "1,2,3,0.5", while "1,2,3" stays as it is. The result points into the caller's characters and
  // must not outlive them.
  for (std::string_view prefix : {"rgba(", "rgb("}) {
    if (text.substr(0, prefix.size()) == prefix) {
      text.remove_prefix(prefix.size());
      break;
    }
  }
  if (!text.empty() && text.back() == ')') text.remove_suffix(1);
  return text;
}

}  // namespace

VLMToolbarColorWell::VLMToolbarColorWell() {
  set_overflow(Gtk::Overflow::HIDDEN);
  set_cursor("pointer");
  add_css_class("nova-toolbar-color-well");
  // A press opens the colours: a button to a screen reader.
  ovl_accessibility::set_role(*this, GTK_ACCESSIBLE_ROLE_BUTTON);
  auto click = Gtk::GestureClick::create();
  click->signal_pressed().connect([this](int, double, double) { pop_up_menu(); });
  add_controller(click);
}

void VLMToolbarColorWell::set_command(editor_command command) {
  VLMComposerEditorToolbarButtonProtocol::set_command(command);
  ovl_accessibility::name_control(*this, vlm_toolbar_command_title(command));
}

VLMToolbarColorWell::~VLMToolbarColorWell() {
  // GTK needs a popover attached with set_parent to be detached before its parent widget is
  // finalised.
  if (menu_) menu_->unparent();
}

const std::vector<VLMToolbarColorWell::VLMToolbarColor>& VLMToolbarColorWell::toolbar_colors() {
  static const std::vector<VLMToolbarColor> colors{
      {"Black", nova::Color::grey(0)}, {"Gray", nova::Color::grey(0.667)}, {"Red", nova::Color::rgba(1, 0, 0)}};
  return colors;
}

Gtk::Popover& VLMToolbarColorWell::toolbar_colors_menu() {
  if (!menu_) {
    menu_ = std::make_unique<Gtk::Popover>();
    menu_->set_parent(*this);
    menu_->set_has_arrow(false);
    menu_->set_position(Gtk::PositionType::BOTTOM);
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    const auto& colors = toolbar_colors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
      auto* item = Gtk::make_managed<Gtk::Button>();
      item->set_has_frame(false);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
      auto* swatch = Gtk::make_managed<Gtk::Image>();
      swatch->set_pixel_size(16);
      // Without a picture the row still works, with its title alone.
      if (auto picture = vlm_toolbar_tinted_image("folder_full", colors[i].color)) swatch->set(picture);
      row->append(*swatch);
      auto* title = Gtk::make_managed<Gtk::Label>(colors[i].name);
      title->set_xalign(0);
      row->append(*title);
      item->set_child(*row);
      // The row keeps its index, not a colour, so the rows must stay in the order of
      // toolbar_colors.
      item->signal_clicked().connect([this, i] {
        if (menu_) menu_->popdown();
        act_toolbar_color(i);
      });
      list->append(*item);
    }
    menu_->set_child(*list);
  }
  return *menu_;
}

void VLMToolbarColorWell::pop_up_menu() {
  // The press gesture stays attached while the well is disabled; this check is what ignores the
  // press.
  if (!isEnabled) return;
  toolbar_colors_menu().popup();
}

void VLMToolbarColorWell::act_toolbar_color(std::size_t index) {
  const auto& colors = toolbar_colors();
  if (index >= colors.size()) return;
  send(colors[index].color.css_rgba());
}

void VLMToolbarColorWell::update_value(const nlohmann::json& value) {
  std::optional<nova::Color> color;
  // The temporary string lives until the end of this statement, long enough for the view into it
  // to be parsed. Storing the unwrapped view for a later statement would leave it dangling.
  if (value.is_string()) color = nova::Color::from_rgb_string(unwrapped(value.get<std::string>()));
  toolbar_color = {"Generic", color.value_or(nova::Color::grey(0))};
  queue_draw();
}

void VLMToolbarColorWell::set_enabled(bool flag) {
  isEnabled = flag;
  queue_draw();
}

nova::Color VLMToolbarColorWell::painted_color() const {
  nova::Color color = toolbar_color.color;
  // Replaces the colour's own alpha instead of scaling it, and only in the copy, so enabling the
  // well brings the reported alpha back.
  if (!isEnabled) color.alpha = 0.5;
  return color;
}

void VLMToolbarColorWell::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
  const nova::Color color = painted_color();
  const GdkRGBA rgba{static_cast<float>(color.red), static_cast<float>(color.green), static_cast<float>(color.blue),
                     static_cast<float>(color.alpha)};
  graphene_rect_t bounds;
  graphene_rect_init(&bounds, 0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
  GskRoundedRect rounded;
  gsk_rounded_rect_init_from_rect(&rounded, &bounds, corner_radius);
  GtkSnapshot* raw = snapshot->gobj();
  gtk_snapshot_push_rounded_clip(raw, &rounded);
  gtk_snapshot_append_color(raw, &rgba, &bounds);
  gtk_snapshot_pop(raw);
}

void VLMToolbarColorWell::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::Widget::size_allocate_vfunc(width, height, baseline);
  // A popover with a hand-set parent is not laid out by GTK itself; the parent must present it at
  // each allocation.
  if (menu_) menu_->present();
}

void VLMToolbarColorWell::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                        int& natural_baseline) const {
  minimum = 0;
  natural = 10;
  // -1 tells GTK that the well has no baseline to align to.
  minimum_baseline = natural_baseline = -1;
}
