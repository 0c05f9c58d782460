/*
 * Builds the entries of preference menus and the list store that holds them, each factory filling
 * just the fields that its kind of entry carries.
 */
#include "Preferences/Rows/VLMPrefMenuItem.h"

// The type info gives the class a GType of its own.
VLMPrefMenuItem::VLMPrefMenuItem() : Glib::ObjectBase(typeid(VLMPrefMenuItem)) {}

Glib::RefPtr<VLMPrefMenuItem> VLMPrefMenuItem::make_tag(std::string title, std::int64_t tag) {
  auto item = Glib::make_refptr_for_instance(new VLMPrefMenuItem());
  item->title = std::move(title);
  item->tag = tag;
  return item;
}

Glib::RefPtr<VLMPrefMenuItem> VLMPrefMenuItem::make_value(std::string title, std::string value) {
  auto item = Glib::make_refptr_for_instance(new VLMPrefMenuItem());
  item->title = std::move(title);
  item->value = std::move(value);
  return item;
}

Glib::RefPtr<VLMPrefMenuItem> VLMPrefMenuItem::make_account(VLMPrefAccount account) {
  auto item = Glib::make_refptr_for_instance(new VLMPrefMenuItem());
  // The mail is copied before the account is moved from; the other order would read an emptied
  // account.
  item->title = account.mail;
  item->account = std::move(account);
  return item;
}

Glib::RefPtr<VLMPrefMenuItem> VLMPrefMenuItem::make_separator() {
  // With no tag, value or account set, separator() is true. An entry made with an empty value is
  // still no separator, because its optional is filled.
  return Glib::make_refptr_for_instance(new VLMPrefMenuItem());
}

VLMPrefMenu vlm_make_pref_menu() { return Gio::ListStore<VLMPrefMenuItem>::create(); }

std::vector<Glib::RefPtr<VLMPrefMenuItem>> vlm_pref_menu_items(const VLMPrefMenu& menu) {
  std::vector<Glib::RefPtr<VLMPrefMenuItem>> items;
  // A null menu gives an empty list.
  for (guint i = 0; menu && i < menu->get_n_items(); ++i) items.push_back(menu->get_item(i));
  return items;
}
