// The actions that the application menu's entries name, kept in one action map: the
// application's own ("app." actions, which the menu bar and every pop-up menu of its windows
// reach), or a plain action group in tests. Entries show their enabling through their action's
// enabled state and their check mark through a Boolean action state. Main thread only.
#pragma once

#include <giomm/actionmap.h>
#include <glibmm/refptr.h>
#include <glibmm/variant.h>

#include <functional>
#include <string>

typedef struct _GObject GObject;

class VLMMenuActionMap {
 public:
  using Handler = std::function<void(const Glib::VariantBase& parameter)>;

  VLMMenuActionMap() = default;
  // The map and the prefix its actions are reached by ("app").
  VLMMenuActionMap(Glib::RefPtr<Gio::ActionMap> map, std::string prefix);

  explicit operator bool() const { return static_cast<bool>(map_); }
  const Glib::RefPtr<Gio::ActionMap>& map() const { return map_; }

  // An enabled action taking a parameter of `parameter_type` (none when empty) that calls
  // `handler`; it replaces an action of the same name.
  void add(const std::string& name, const std::string& parameter_type, Handler handler) const;
  void set_enabled(const std::string& name, bool enabled) const;

  // A new action of its own name without parameter, its Boolean state `checked`, calling
  // `handler` when chosen (the state stays as it is). It leaves the map once `owner` (the menu
  // that shows it) is finalised. Answers the action's name.
  std::string add_check(GObject* owner, bool checked, std::function<void()> handler) const;

  // The name as menu items write it: "app.name".
  std::string detailed(const std::string& name) const;

 private:
  Glib::RefPtr<Gio::ActionMap> map_;
  std::string prefix_;
};
