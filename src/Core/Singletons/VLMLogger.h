// The process-wide logger: configures the loggers once at launch for the environment, numbers
// the runs with the launch counter and carries the store layer's fatal-error hook.
#pragma once

#include "Core/Config/VLMEnvironment.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace nova {
class UserDefaults;
}
namespace spdlog::sinks {
class sink;
}

class VLMLogger {
 public:
  static VLMLogger& shared();

  // The run number of this launch (the launch counter after its increment).
  int64_t log_run = 0;
  // The rolling file logger; absent until setup. The logs' folder is taken from it.
  std::shared_ptr<spdlog::sinks::sink> fileLogger;
  // Makes the system-log logger when setup adds one; empty: the operating system's log (syslog).
  // Tests put a logger of their own here.
  std::function<std::shared_ptr<spdlog::sinks::sink>()> make_system_log;

  // Once at launch: sets the level for the environment (31, or 3 for prd), counts the launch
  // under "xlog_run" in the given user defaults (the standard ones when none), and adds the
  // system-log logger (not for prd; error and warning lines only, whatever the dynamic level)
  // and the rolling file logger (one file a day, 3 kept) in `log_folder` (the standard log
  // folder when empty).
  void setup(VLMEnvironment environment, nova::UserDefaults* defaults = nullptr,
             const std::filesystem::path& log_folder = {});

  int dynamic_level() const { return dynamic_level_.load(std::memory_order_relaxed); }
  void set_dynamic_level(int level) { dynamic_level_.store(level, std::memory_order_relaxed); }

  // The folder of the rolling files; empty before setup.
  std::filesystem::path log_files_folder() const;
  // Number of loggers lines go to (for diagnostics and tests).
  size_t logger_count() const;

  // Writes one line of the given level (flag bit) to every logger.
  void write(int flag, std::string_view text);
  // Hands buffered lines to the files now.
  void flush();

  // The store layer's fatal-error hook: writes the "Fatal Error" line through log_error, then
  // ends the process.
  [[noreturn]] void store_fatal_error(std::string_view message, std::string_view file, int line,
                                      std::string_view function);
  // The text of that line (exposed for tests).
  static std::string store_fatal_error_line(std::string_view message, std::string_view file, int line,
                                            std::string_view function);

  // Drops every logger and returns to the state before setup, with the system's own system-log
  // logger (tests only).
  void reset();

  static constexpr const char* run_counter_key = "xlog_run";

 private:
  VLMLogger();
  struct Impl;
  std::shared_ptr<Impl> impl_;
  std::atomic<int> dynamic_level_;
};
