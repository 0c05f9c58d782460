// A model's copy made inside one read of the default store, as a save takes it: none, with the
// reason logged under the model's name, when there is no store or the read fails.
#pragma once

#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"

#include <exception>
#include <memory>
#include <string>

template <class Model>
std::shared_ptr<Model> vlm_copy_in_store_read(const Model& model, const std::string& model_name) {
  const auto failed = [&](const std::string& reason) { log_error(model_name + " mutableCopy " + reason); };
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  if (!stack) {
    failed("no store");
    return nullptr;
  }
  try {
    return stack->perform_read([&](nova::data::Transaction& t) { return model.mutable_copy(t); });
  } catch (const std::exception& error) {
    failed(error.what());
    return nullptr;
  }
}
