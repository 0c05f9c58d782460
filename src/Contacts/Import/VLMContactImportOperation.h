// The import from the address book at most once an hour: unless `force`, a finished import
// less than `enlapsed_seconds` ago (the date under `contact_key` in the user defaults) makes it
// finish at once with an empty list, writing nothing. Otherwise it runs the import as a step
// that keeps its own failures (VLMContactAppleImportOperation, chain flags off) and finishes
// with the rows it created; every such finish first writes the current date under the key.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Core/Operations/VLMValue.h"

#include <chrono>
#include <functional>
#include <string>

namespace nova {
class UserDefaults;
}

class VLMContactImportOperation : public VLMOperation<VLMValueList> {
 public:
  std::string contact_key = "import_contacts";
  bool force = false;
  double enlapsed_seconds = 3600.0;
  // Where the date and the address book's setting are kept; the standard user defaults when not given.
  nova::UserDefaults* defaults = nullptr;
  // The current time (tests give their own).
  std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };

  void execute() override;
  void finish(VLMValue result, std::optional<VLMError> error) override;

 private:
  nova::UserDefaults& store() const;
};
