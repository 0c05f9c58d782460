/*
 * Puts menu actions into a shared Gio action map and ties check actions to the life of the menu
 * that shows them. Each check gets a fresh name, and the names gather in one record attached to
 * the owner; a weak reference on the owner later takes them out of the map and frees the record.
 * Without a map the calls do nothing, and add_check answers an empty name.
 */
#include "Shell/Menus/VLMMenuActionMap.h"

#include <giomm/simpleaction.h>

#include <gio/gio.h>

#include <utility>
#include <vector>

namespace {

// The check actions a finalised menu takes out of the map.
struct CheckActionsOfMenu {
  // This reference keeps the map alive until the owner's clean-up has run.
  Glib::RefPtr<Gio::ActionMap> map;
  std::vector<std::string> names;
};

void remove_check_actions(gpointer data, GObject*) {
  auto* owned = static_cast<CheckActionsOfMenu*>(data);
  for (const std::string& name : owned->names) owned->map->remove_action(name);
  delete owned;
}

constexpr const char* check_actions_key = "nova-menu-check-actions";

}  // namespace

VLMMenuActionMap::VLMMenuActionMap(Glib::RefPtr<Gio::ActionMap> map, std::string prefix)
    : map_(std::move(map)), prefix_(std::move(prefix)) {}

void VLMMenuActionMap::add(const std::string& name, const std::string& parameter_type, Handler handler) const {
  if (!map_) return;
  auto action = parameter_type.empty() ? Gio::SimpleAction::create(name)
                                       : Gio::SimpleAction::create(name, Glib::VariantType(parameter_type));
  action->signal_activate().connect([handler = std::move(handler)](const Glib::VariantBase& parameter) {
    if (handler) handler(parameter);
  });
  map_->add_action(action);
}

void VLMMenuActionMap::set_enabled(const std::string& name, bool enabled) const {
  if (!map_) return;
  if (auto action = std::dynamic_pointer_cast<Gio::SimpleAction>(map_->lookup_action(name))) action->set_enabled(enabled);
}

std::string VLMMenuActionMap::add_check(GObject* owner, bool checked, std::function<void()> handler) const {
  if (!map_ || !owner) return {};
  // The counter is shared by all VLMMenuActionMap objects, so names stay apart even when several
  // use one map.
  static unsigned long serial = 0;
  const std::string name = "menu-check-" + std::to_string(++serial);
  auto action = Gio::SimpleAction::create_bool(name, checked);
  // A handler on activate turns off GSimpleAction's own toggling of a Boolean state, which keeps
  // the check mark as `checked` set it.
  action->signal_activate().connect([handler = std::move(handler)](const Glib::VariantBase&) {
    if (handler) handler();
  });
  map_->add_action(action);

  auto* owned = static_cast<CheckActionsOfMenu*>(g_object_get_data(owner, check_actions_key));
  // One record serves all checks of an owner, so the weak reference is registered once; a second
  // would free the record twice.
  if (!owned) {
    owned = new CheckActionsOfMenu{map_, {}};
    g_object_set_data(owner, check_actions_key, owned);
    g_object_weak_ref(owner, remove_check_actions, owned);
  }
  owned->names.push_back(name);
  return name;
}

std::string VLMMenuActionMap::detailed(const std::string& name) const { return prefix_ + "." + name; }
