// One read of the default store for the sender row and the change of sender: the body's result,
// or its empty value (logged under `what`) when there is no store or the read fails.
#pragma once

#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

template <class Body>
auto vlm_composer_read_store(const char* what, Body body) -> decltype(body(std::declval<nova::data::Transaction&>())) {
  using Result = decltype(body(std::declval<nova::data::Transaction&>()));
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  if (!stack) return Result();
  try {
    return stack->perform_read(body);
  } catch (const std::exception& error) {
    log_error(std::string(what) + " " + error.what());
    return Result();
  }
}
