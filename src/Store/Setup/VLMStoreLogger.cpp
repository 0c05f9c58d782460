/*
 * Passes the store engine's fatal errors, with their source position, to the shared logger.
 */
#include "Store/Setup/VLMStoreLogger.h"

#include "Core/Singletons/VLMLogger.h"

void VLMStoreLogger::fatal_error(std::string_view message, std::string_view file, int line, std::string_view function) {
  VLMLogger::shared().store_fatal_error(message, file, line, function);
}
