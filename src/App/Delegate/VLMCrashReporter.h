// The crash reporter: a handler of the fatal signals (segmentation fault, bus error, illegal
// instruction, floating-point error, abort) that writes a short report, the signal and the
// stack as the C library can give it, into "crash-<pid>.txt" of the given folder (the logs
// folder), then lets the signal end the process as it would have. The report is written with
// async-signal-safe calls only; its path is fixed when the reporter starts.
#pragma once

#include <filesystem>

class VLMCrashReporter {
 public:
  // Installs the handlers (once per process; a second call only changes the folder).
  static void start(const std::filesystem::path& folder);
  // The file a crash of this process writes (empty before start).
  static std::filesystem::path report_file();
};
