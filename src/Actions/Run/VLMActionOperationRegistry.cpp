/*
 * Maps type texts to factories behind one mutex and turns a record's shadow into a fresh
 * operation. Registration and lookup take the lock, while the factory itself is called after the
 * lock is released.
 */
#include "Actions/Run/VLMActionOperationRegistry.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"

namespace {

// Relies on the enum's order: every value from compose to editor counts as not executable, so a
// type inserted between them would too.
bool executes_none(vlm_action_type type) {
  return type == vlm_action_type::none || (type >= vlm_action_type::compose && type <= vlm_action_type::editor);
}

// The case's name: its stored text without the "action_" prefix.
std::string case_name(vlm_action_type type) {
  std::string_view text = vlm_action_type_text(type);
  constexpr std::string_view prefix = "action_";
  if (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  return std::string(text);
}

}  // namespace

VLMActionOperationRegistry& VLMActionOperationRegistry::shared() {
  // Allocated once and never deleted, so the table stays usable while other static objects are
  // destroyed at exit.
  static VLMActionOperationRegistry* registry = new VLMActionOperationRegistry();
  return *registry;
}

void VLMActionOperationRegistry::register_factory(const std::string& action_type_text, Factory factory) {
  std::lock_guard lock(mutex_);
  factories_[action_type_text] = std::move(factory);
}

void VLMActionOperationRegistry::unregister_factory(const std::string& action_type_text) {
  std::lock_guard lock(mutex_);
  factories_.erase(action_type_text);
}

bool VLMActionOperationRegistry::has_factory(const std::string& action_type_text) const {
  std::lock_guard lock(mutex_);
  return factories_.count(action_type_text) > 0;
}

VLMOperationPtr VLMActionOperationRegistry::make_operation(const VLMActionShadow& shadow) const {
  const vlm_action_type type = shadow.act_type;
  Factory factory;
  // A factory registered for one of the types that execute nothing is never looked up, so
  // registering one has no effect.
  if (!executes_none(type)) {
    std::lock_guard lock(mutex_);
    if (auto found = factories_.find(vlm_action_type_text(type)); found != factories_.end()) factory = found->second;
  }
  // Calls the copy outside the lock, so a factory may use the registry itself without deadlocking
  // on the mutex.
  if (factory) return factory(shadow);
  if (executes_none(type)) throw VLMError(action_error::cannot_execute_none);
  ::log_error("cannot_execute_unmapped [" + case_name(type) + "]");
  throw VLMError(action_error::cannot_execute_unmapped);
}
