// How printing runs: through the print dialog on the main window, or straight into a PDF file
// without any dialog (tests, and whoever wants a file rather than a printer), and how long the
// page's load and the print job may take together before the print is given up. The defaults
// until `set_shared` replaces them (start-up, tests).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

struct VLMPrintSettings {
  // When set, the job writes a PDF to this file and no dialog is shown.
  std::optional<std::filesystem::path> output_file;
  // The longest the page's load and the print job may take together; the time the print dialog
  // is up is not counted.
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};

  static VLMPrintSettings shared();
  static void set_shared(VLMPrintSettings settings);
};
