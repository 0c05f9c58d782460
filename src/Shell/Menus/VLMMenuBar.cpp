/*
 * Builds the menu bar from literal tables of titles and action names. main_menu passes the
 * sections of each menu to bar_menu, which localises the titles and looks every action up in
 * accelerators(), so the key shown beside an entry comes from that one list. Entries refer to
 * their actions by name only, so the menu can be built before the actions exist.
 */
#include "Shell/Menus/VLMMenuBar.h"

#include "Core/Utilities/VLMLocalized.h"

#include <giomm/menuitem.h>
#include <glibmm/variant.h>

#include <initializer_list>

namespace {

// The title is the text before localisation; the action carries its group's prefix, such as
// "app.", "win." or "window.".
struct BarEntry {
  const char* title;
  const char* action;
};

// A menu of sections, each a list of entries; the accelerators of accelerators() are shown.
Glib::RefPtr<Gio::Menu> bar_menu(std::initializer_list<std::initializer_list<BarEntry>> sections) {
  auto menu = Gio::Menu::create();
  for (const auto& entries : sections) {
    auto section = Gio::Menu::create();
    for (const BarEntry& entry : entries) {
      auto item = Gio::MenuItem::create(vlm_localized(entry.title), entry.action);
      for (const auto& [action, accelerator] : VLMMenuBar::accelerators()) {
        // The comparison is by text: "app.preferences" finds its pair and shows "<Control>comma",
        // while "app.quit" finds none and shows no key.
        if (action == entry.action) item->set_attribute_value("accel", Glib::Variant<Glib::ustring>::create(accelerator));
      }
      section->append_item(item);
    }
    // One section alone is the menu's own list (its entries stay at indexes 0, 1, ...).
    if (sections.size() == 1) return section;
    // Reached only with two or more sections, as in Edit, where Undo and Redo form the first and
    // Find the second.
    menu->append_section(section);
  }
  return menu;
}

}  // namespace

Glib::RefPtr<Gio::Menu> VLMMenuBar::main_menu(bool with_support) {
  auto bar = Gio::Menu::create();
  // The branches differ only in the first section, so a change to Preferences or Quit has to be
  // made in both.
  if (with_support) {
    bar->append_submenu(vlm_localized("Nova"), bar_menu({{{"About Nova", "app.about"}, {"Support", "app.show-support"}},
                                                         {{"Preferences…", "app.preferences"}},
                                                         {{"Quit Nova", "app.quit"}}}));
  } else {
    bar->append_submenu(vlm_localized("Nova"), bar_menu({{{"About Nova", "app.about"}},
                                                         {{"Preferences…", "app.preferences"}},
                                                         {{"Quit Nova", "app.quit"}}}));
  }
  bar->append_submenu(vlm_localized("File"), bar_menu({{{"New Message", "app.compose-new-message"},
                                                        {"Refresh Inboxes", "app.refresh-inboxes"}},
                                                       {{"Print…", "app.print"}}}));
  bar->append_submenu(vlm_localized("Edit"), bar_menu({{{"Undo", "win.undo"}, {"Redo", "win.redo"}},
                                                       {{"Find…", "win.find"}}}));
  bar->append_submenu(vlm_localized("View"), bar_menu({{{"Main Window", "app.show-main-window"}}}));
  bar->append_submenu(vlm_localized("Window"), bar_menu({{{"Minimize", "window.minimize"},
                                                          {"Zoom", "window.toggle-maximized"},
                                                          {"Close Window", "window.close"}}}));
  return bar;
}

const std::vector<std::pair<std::string, std::string>>& VLMMenuBar::accelerators() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::pair<std::string, std::string>> keys = {
      {"win.undo", "<Control>z"},
      {"win.redo", "<Control><Shift>z"},
      {"win.find", "<Control>f"},
      {"app.preferences", "<Control>comma"},
      {"window.close", "<Control>w"},
  };
  return keys;
}
