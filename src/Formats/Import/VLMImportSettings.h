// Settings of the message file imports, set up at start like the configuration and read by the
// parsers.
#pragma once

#include <string>

class VLMImportSettings {
 public:
  static VLMImportSettings& shared() {
    static VLMImportSettings settings;
    return settings;
  }

  // The sender given to an imported file that names none.
  std::string placeholder_mail = "no-sender@localhost.invalid";
};
