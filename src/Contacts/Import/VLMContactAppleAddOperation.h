// Adds the person of an address (the viewer's "add to address book"): the access step, then
// VLMContactAppleInsertOperation with the same fields; finishes with the insert's outcome.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <optional>
#include <string>

namespace nova {
class UserDefaults;
}

class VLMContactAppleAddOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> contact_mail;
  std::optional<std::string> contact_name;
  // Where the address book's setting is read; the standard user defaults when not given.
  const nova::UserDefaults* defaults = nullptr;

  void execute() override;
};
