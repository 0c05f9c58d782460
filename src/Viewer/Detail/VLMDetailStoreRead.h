// A read of the default store on the calling thread for the viewer's steps: `fallback` without a
// store or when the read fails (logged "viewer read " + the error).
#pragma once

#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"

#include <exception>
#include <string>

template <class T, class F>
T viewer_read(F&& body, T fallback) {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return fallback;
  try {
    return stack->perform_read([&](nova::data::Transaction& t) -> T { return body(t); });
  } catch (const std::exception& error) {
    log_error(std::string("viewer read ") + error.what());
    return fallback;
  }
}
