/*
 * Splits a flat entry list at its separators and puts each run into a section of its own.
 */
#include "Shell/Menus/VLMMenuSections.h"

#include <gio/gio.h>

bool vlm_menu_item_is_separator(const Glib::RefPtr<Gio::MenuItem>& item) {
  if (!item) return false;
  GMenuModel* section = g_menu_item_get_link(item->gobj(), G_MENU_LINK_SECTION);
  if (!section) return false;
  const bool empty = g_menu_model_get_n_items(section) == 0;
  // g_menu_item_get_link hands over a reference, so the section is released here, after its count
  // was read.
  g_object_unref(section);
  return empty;
}

void vlm_append_sections(const Glib::RefPtr<Gio::Menu>& menu, const VLMMenuItems& items) {
  Glib::RefPtr<Gio::Menu> section;
  for (const auto& item : items) {
    if (!item) continue;
    if (vlm_menu_item_is_separator(item)) {
      section.reset();
      continue;
    }
    // Made only when an entry arrives, so leading, doubled or trailing separators leave no empty
    // section.
    if (!section) {
      section = Gio::Menu::create();
      menu->append_section(section);
    }
    section->append_item(item);
  }
}
