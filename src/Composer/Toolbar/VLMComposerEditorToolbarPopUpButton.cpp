/*
 * Fills a drop-down with font families or sizes and keeps it in step with the page. values_ runs
 * parallel to the titles shown, so a selected index leads straight to the value that is sent.
 * Every selection made by code is wrapped in selecting_, which keeps the change handler quiet;
 * what remains is the user's choice, and that goes through act_popup to the toolbar.
 */
#include "Composer/Toolbar/VLMComposerEditorToolbarPopUpButton.h"

#include "Composer/Toolbar/VLMToolbarCommandTitles.h"
#include "Platform/UI/DisplayCss.h"
#include "Toolkit/Layer/OVLAccessibility.h"

#include <gdkmm/display.h>
#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace {

// Folds case for the whole of UTF-8, not just ASCII, so family names can be compared. GLib
// allocates the folded copy, which is freed once it is in the string.
std::string lower(const std::string& text) {
  char* folded = g_utf8_strdown(text.c_str(), -1);
  std::string out = folded ? folded : text;
  g_free(folded);
  return out;
}

// Entries as labels; in the toolbar itself a label that may shrink (the pop-up is narrow).
Glib::RefPtr<Gtk::ListItemFactory> label_factory(bool shrinking) {
  // Setup makes the label for a row and bind fills it in. The list reuses rows, so the text must
  // be set at each bind.
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([shrinking](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    if (shrinking) {
      label->set_ellipsize(Pango::EllipsizeMode::END);
      // Asking for one character keeps a long family name from widening the control; hexpand then
      // gives the label whatever room there is.
      label->set_width_chars(1);
      label->set_max_width_chars(1);
      label->set_hexpand(true);
    }
    item->set_child(*label);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
    auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    if (label && text) label->set_text(text->get_string());
  });
  return factory;
}

constexpr const char* popup_css = R"(
.nova-toolbar-popup > button { padding: 0 2px; min-height: 0; min-width: 0; }
.nova-toolbar-popup > button > box { border-spacing: 0; }
.nova-toolbar-button { padding: 0; min-width: 0; min-height: 0; }
)";

}  // namespace

VLMComposerEditorToolbarPopUpButton::VLMComposerEditorToolbarPopUpButton() : titles_(Gtk::StringList::create({})) {
  nova::ui::install_display_css(popup_css);
  set_factory(label_factory(true));
  set_list_factory(label_factory(false));
  set_model(titles_);
  set_focus_on_click(false);
  add_css_class("nova-toolbar-popup");
  property_selected().signal_changed().connect([this] {
    // Without this check a report from the page would be sent back to it as a command.
    if (selecting_) return;
    const unsigned index = get_selected();
    if (index != GTK_INVALID_LIST_POSITION) act_popup(index);
  });
}

const std::vector<int>& VLMComposerEditorToolbarPopUpButton::font_sizes() {
  static const std::vector<int> sizes{9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 24, 36, 48, 64, 72, 96};
  return sizes;
}

std::vector<std::string> VLMComposerEditorToolbarPopUpButton::font_families() {
  std::vector<std::string> names;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoFontFamily** families = nullptr;
  int count = 0;
  // Pango hands over the array but keeps the families themselves, so only the array is freed
  // below.
  pango_font_map_list_families(map, &families, &count);
  for (int i = 0; i < count; ++i) names.emplace_back(pango_font_family_get_name(families[i]));
  g_free(families);
  std::sort(names.begin(), names.end());
  // unique drops only neighbouring duplicates, which is why the sort comes first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void VLMComposerEditorToolbarPopUpButton::set_command(editor_command command) {
  VLMComposerEditorToolbarButtonProtocol::set_command(command);
  ovl_accessibility::name_control(*this, vlm_toolbar_command_title(command));
  values_.clear();
  std::vector<Glib::ustring> titles;
  if (command == editor_command::font_name) {
    for (const auto& family : font_families()) {
      values_.emplace_back(family);
      titles.emplace_back(family);
    }
  } else if (command == editor_command::font_size) {
    set_show_arrow(false);
    for (const int size : font_sizes()) {
      values_.emplace_back(size);
      titles.emplace_back(std::to_string(size));
    }
  }
  // The flag covers the splice too, because replacing the entries can itself move the selection.
  selecting_ = true;
  titles_->splice(0, titles_->get_n_items(), titles);
  // As a pop-up button, the first entry shows until the page reports the selection.
  set_selected(values_.empty() ? GTK_INVALID_LIST_POSITION : 0);
  selecting_ = false;
}

nlohmann::json VLMComposerEditorToolbarPopUpButton::selected_value() const {
  const unsigned index = get_selected();
  // With nothing selected the index is GTK's invalid position, the largest unsigned value, so it
  // fails this test and gives null.
  return index < values_.size() ? values_[index] : nlohmann::json();
}

void VLMComposerEditorToolbarPopUpButton::update_value(const nlohmann::json& value) {
  if (btn_command() == editor_command::font_size) {
    if (!value.is_number_integer() && !value.is_number_unsigned()) return;
    const long long wanted = value.get<long long>();
    for (unsigned i = 0; i < values_.size(); ++i) {
      // A reported 13 selects index 4; a reported 20 matches no entry and the selection stays.
      if (values_[i].get<long long>() == wanted) return select_quietly(i);
    }
    return;
  }
  if (!value.is_string()) return;
  const std::string wanted = lower(value.get<std::string>());
  for (unsigned i = 0; i < values_.size(); ++i) {
    // Case is ignored, so "arial" from the page finds the family "Arial".
    if (lower(values_[i].get<std::string>()) == wanted) return select_quietly(i);
  }
}

void VLMComposerEditorToolbarPopUpButton::act_popup(unsigned index) {
  if (index >= values_.size()) return;
  send(values_[index]);
}

void VLMComposerEditorToolbarPopUpButton::select_quietly(unsigned index) {
  // set_selected notifies before it returns, so the flag need only be up around this one call.
  selecting_ = true;
  set_selected(index);
  selecting_ = false;
}
