// Adds a person to the address book: family name `contact_name` (no given name) and the one
// e-mail address `contact_mail`. Fails with data_error.missing_email when either is absent, and
// with the address book's error when the person cannot be stored. Touches no store record.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

#include <optional>
#include <string>

namespace nova {
class UserDefaults;
}

class VLMContactAppleInsertOperation : public VLMDataOperation<void> {
 public:
  std::optional<std::string> contact_mail;
  std::optional<std::string> contact_name;
  // Where the address book's setting is read; the standard user defaults when not given.
  const nova::UserDefaults* defaults = nullptr;

  void transaction_body(nova::data::Transaction& transaction) override;
};
