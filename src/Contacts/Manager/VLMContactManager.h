// The process-wide owner of the contacts' serial queue, on which the contacts window's
// re-import runs, and the completion adaptor that window hands its finished operations to.
#pragma once

#include "Contacts/Records/VLMContactList.h"
#include "Core/Errors/VLMError.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <functional>
#include <optional>

class VLMContactManager {
 public:
  // The single instance, made on first use (from any thread).
  static VLMContactManager& shared();

  // Runs one operation at a time.
  nova::OperationQueue contact_queue{"contact_queue", 1};

  using ContactsCallback = std::function<void(std::optional<VLMContactShadowList>, std::optional<VLMError>)>;
  // Calls `callback` with the finished operation's result as contacts (nothing when it is absent
  // or of another kind) and its error; without an operation, with neither.
  static void deliver_contacts(const VLMBaseOperation* operation, const ContactsCallback& callback);
};
