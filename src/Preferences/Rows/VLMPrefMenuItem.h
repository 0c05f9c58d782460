// One entry of a preference pop-up (the rows of its list model): its title and what it carries:
// a tag (a stored integer), a value (a stored text), an account, or nothing (a separator). The
// action runs when the user chooses the entry.
#pragma once

#include "Preferences/Rows/VLMPrefAccount.h"

#include <giomm/liststore.h>
#include <glibmm/object.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class VLMPrefMenuItem : public Glib::Object {
 public:
  static Glib::RefPtr<VLMPrefMenuItem> make_tag(std::string title, std::int64_t tag);
  static Glib::RefPtr<VLMPrefMenuItem> make_value(std::string title, std::string value);
  // Titled with the account's mail.
  static Glib::RefPtr<VLMPrefMenuItem> make_account(VLMPrefAccount account);
  static Glib::RefPtr<VLMPrefMenuItem> make_separator();

  std::string title;
  std::optional<std::int64_t> tag;
  std::optional<std::string> value;
  std::optional<VLMPrefAccount> account;
  bool separator() const { return !tag && !value && !account; }

  std::function<void(const VLMPrefMenuItem&)> action;

 protected:
  VLMPrefMenuItem();
};

using VLMPrefMenu = Glib::RefPtr<Gio::ListStore<VLMPrefMenuItem>>;

// A new, empty menu.
VLMPrefMenu vlm_make_pref_menu();
// The items of the menu, in order.
std::vector<Glib::RefPtr<VLMPrefMenuItem>> vlm_pref_menu_items(const VLMPrefMenu& menu);
