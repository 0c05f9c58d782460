/*
 * Draws a preference menu as a drop-down and turns a change of selection into a call of the chosen
 * entry's action. The factory makes reusable row widgets and fills them from the entries. Changes
 * of selection made by the class itself are wrapped in a quiet flag, which the selection handler
 * checks before it runs anything.
 */
#include "Preferences/Rows/VLMPrefPopUpButton.h"

#include "Platform/UI/DisplayCss.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/separator.h>
#include <gtkmm/signallistitemfactory.h>

namespace {

// An entry: a label, or a line for a separator.
Glib::RefPtr<Gtk::SignalListItemFactory> pref_menu_factory() {
  auto factory = Gtk::SignalListItemFactory::create();
  // Set-up knows no entry yet, so each row gets both a label and a line. Their order matters: bind
  // finds the label as first child and the line as its sibling.
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    box->append(*label);
    auto* line = Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL);
    line->set_valign(Gtk::Align::CENTER);
    line->set_vexpand(true);
    box->append(*line);
    list_item->set_child(*box);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto item = std::dynamic_pointer_cast<VLMPrefMenuItem>(list_item->get_item());
    auto* box = dynamic_cast<Gtk::Box*>(list_item->get_child());
    if (!item || !box) return;
    auto* label = dynamic_cast<Gtk::Label*>(box->get_first_child());
    Gtk::Widget* line = label ? label->get_next_sibling() : nullptr;
    if (!label || !line) return;
    const bool separator = item->separator();
    label->set_text(item->title);
    // GTK reuses row widgets for other entries, so bind sets each property both ways; otherwise a
    // row that once showed a separator could stay hidden or unselectable.
    label->set_visible(!separator);
    line->set_visible(separator);
    list_item->set_selectable(!separator);
    list_item->set_activatable(!separator);
  });
  return factory;
}

}  // namespace

void vlm_install_pref_row_style() {
  nova::ui::install_display_css(
      "dropdown.vlm-pref-popup > button { min-height: 0; padding-top: 0; padding-bottom: 0; }"
      "checkbutton.vlm-pref-check { min-height: 0; padding-top: 0; padding-bottom: 0; }"
      "checkbutton.vlm-pref-check > check { margin-top: 0; margin-bottom: 0; }"
      "button.vlm-pref-small { min-height: 0; padding-top: 0; padding-bottom: 0; }");
}

VLMPrefPopUpButton::VLMPrefPopUpButton() {
  vlm_install_pref_row_style();
  add_css_class("vlm-pref-popup");
  set_factory(pref_menu_factory());
  // Leaves menu_ non-null from construction on, which the methods that read it without a check
  // rely on.
  set_menu(nullptr);
  property_selected().signal_changed().connect([this] { selection_changed(); });
}

void VLMPrefPopUpButton::set_menu(VLMPrefMenu menu) {
  menu_ = menu ? std::move(menu) : vlm_make_pref_menu();
  // Replacing the model and the selection both can signal a change. Without the flag, showing a
  // menu would run its first entry's action as if the user had chosen it.
  quiet_ = true;
  set_model(menu_);
  set_selected(menu_->get_n_items() > 0 ? 0 : GTK_INVALID_LIST_POSITION);
  quiet_ = false;
}

void VLMPrefPopUpButton::select_quietly(std::optional<guint> index) {
  const guint count = menu_->get_n_items();
  quiet_ = true;
  // In a menu of 3, index 2 is taken as it is, while 5 or no index gives 0; an empty menu gets the
  // invalid position.
  set_selected(count == 0 ? GTK_INVALID_LIST_POSITION : (index && *index < count ? *index : 0));
  quiet_ = false;
}

Glib::RefPtr<VLMPrefMenuItem> VLMPrefPopUpButton::selected_item() const {
  const guint index = get_selected();
  if (index == GTK_INVALID_LIST_POSITION || index >= menu_->get_n_items()) return nullptr;
  return menu_->get_item(index);
}

std::vector<std::string> VLMPrefPopUpButton::titles() const {
  std::vector<std::string> titles;
  // Separators keep a place in the list, so positions here equal positions in the menu.
  for (const auto& item : vlm_pref_menu_items(menu_)) titles.push_back(item->separator() ? "" : item->title);
  return titles;
}

void VLMPrefPopUpButton::selection_changed() {
  if (quiet_) return;
  // The local reference keeps the entry alive while its action runs, even if the action replaces
  // the menu.
  auto item = selected_item();
  if (item && item->action) item->action(*item);
}
