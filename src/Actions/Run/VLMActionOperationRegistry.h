// Which operation runs a stored action: a table from a record's type text ("action_archive")
// to a factory that makes the operation for one record. Each kind of action registers its own
// factory once at start-up (install functions of the action operations); the run chain asks the
// table for every record of a batch, oldest first.
//
//   VLMActionOperationRegistry::shared().register_factory("action_modify_calendar",
//       [](const VLMActionShadow&) { return std::make_shared<VLMActionModifyCalendarOperation>(); });
//
// A factory gets the record's snapshot (read it, do not keep it: the run sets the operation's
// action_shadow itself) and returns a new operation derived from VLMActionGenericOperation; any
// other operation makes the batch fail with action_error::cannot_execute_action_operation_mismatch.
// Registering a type again replaces its factory. The table may be used from any thread.
//
// A type without a factory: none and the compose kinds (compose, reply, reply_all, forward,
// editor) fail with action_error::cannot_execute_none; every other type logs
// "cannot_execute_unmapped [<case name>]" and fails with action_error::cannot_execute_unmapped.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

class VLMActionOperationRegistry {
 public:
  using Factory = std::function<VLMOperationPtr(const VLMActionShadow& shadow)>;

  // The table the run chain uses.
  static VLMActionOperationRegistry& shared();

  void register_factory(const std::string& action_type_text, Factory factory);
  // Forgets the type's factory (nothing when it has none).
  void unregister_factory(const std::string& action_type_text);
  bool has_factory(const std::string& action_type_text) const;

  // A new operation for the record, or the errors above.
  VLMOperationPtr make_operation(const VLMActionShadow& shadow) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Factory, std::less<>> factories_;
};
