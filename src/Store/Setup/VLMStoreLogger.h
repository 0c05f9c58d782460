// The program's logger as the store engine's logger: ordinary lines, error reports and
// assertions of the store layer are dropped; a fatal error writes the "Fatal Error" line through
// log_error and stops the process (VLMLogger::store_fatal_error).
#pragma once

#include "Platform/Data/StoreLogger.h"

class VLMStoreLogger : public nova::data::StoreLogger {
 public:
  void fatal_error(std::string_view message, std::string_view file, int line, std::string_view function) override;
};
