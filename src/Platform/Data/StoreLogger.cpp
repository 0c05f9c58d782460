/*
 * Reports a fatal store error and ends the process: the text goes through the logger, by default
 * to standard error, and the abort follows once the logger returns.
 */
#include "Platform/Data/StoreLogger.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nova::data {

void StoreLogger::fatal_error(std::string_view message, std::string_view file, int line, std::string_view function) {
  std::string text = "store fatal error at " + std::string(file) + ":" + std::to_string(line) + " " +
                     std::string(function) + ": " + std::string(message) + "\n";
  std::fputs(text.c_str(), stderr);
  // Pushed out now because abort need not flush open streams.
  std::fflush(stderr);
}

void store_fatal(StoreLogger& logger, std::string_view message, std::string_view file, int line,
                 std::string_view function) {
  logger.fatal_error(message, file, line, function);
  std::abort();
}

}  // namespace nova::data
