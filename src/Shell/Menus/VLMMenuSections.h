// Gio menus have no separator item: a separator of an entry list is a section break. These put
// a flat list of entries (separators as items holding an empty section, as
// VLMActionUtility::menu_items makes them) into a menu whose sections are the runs between the
// separators, which is how GTK draws the lines.
#pragma once

#include <giomm/menu.h>
#include <giomm/menuitem.h>

#include <vector>

using VLMMenuItems = std::vector<Glib::RefPtr<Gio::MenuItem>>;

// Whether the item stands for a separator: it links a section that holds nothing.
bool vlm_menu_item_is_separator(const Glib::RefPtr<Gio::MenuItem>& item);

// Appends the runs of `items` between separators to `menu`, one section each (empty runs give
// nothing).
void vlm_append_sections(const Glib::RefPtr<Gio::Menu>& menu, const VLMMenuItems& items);
