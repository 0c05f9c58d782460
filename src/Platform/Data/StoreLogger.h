// What the store engine reports to the program: ordinary lines, errors it met and handled,
// failed assertions, and fatal errors after which it cannot go on. The program installs its own
// logger when it opens the stack; the defaults stay silent except for fatal errors, which are
// written to the standard error stream.
#pragma once

#include <string_view>

namespace nova::data {

class StoreLogger {
 public:
  virtual ~StoreLogger() = default;
  virtual void log(std::string_view /*text*/) {}
  virtual void report_error(std::string_view /*text*/) {}
  virtual void assertion_failed(std::string_view /*text*/, std::string_view /*file*/, int /*line*/,
                                std::string_view /*function*/) {}
  // Called once before the process stops; the engine aborts when this returns.
  virtual void fatal_error(std::string_view message, std::string_view file, int line, std::string_view function);
};

// Reports a fatal store error through `logger` and stops the process.
[[noreturn]] void store_fatal(StoreLogger& logger, std::string_view message, std::string_view file, int line,
                              std::string_view function);

}  // namespace nova::data
