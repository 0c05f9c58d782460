// Small operations for the framework's tests.
#pragma once

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMBaseOperation.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nova::test {

// Finishes at once from its body with the value and error it was given.
class ValueOperation : public VLMBaseOperation {
 public:
  ValueOperation() = default;
  explicit ValueOperation(VLMValue value, std::optional<VLMError> failure = std::nullopt)
      : value_(std::move(value)), failure_(std::move(failure)) {}
  void execute() override {
    ran = true;
    finish(value_, failure_);
  }
  std::atomic<bool> ran{false};

 private:
  VLMValue value_;
  std::optional<VLMError> failure_;
};

// A subclass, to show that op_class matches the exact class only.
class DerivedValueOperation : public ValueOperation {
 public:
  using ValueOperation::ValueOperation;
};

// Its body returns without finishing; the test finishes it.
class PendingOperation : public VLMBaseOperation {
 public:
  void execute() override { started = true; }
  std::atomic<bool> started{false};
};

inline std::shared_ptr<ValueOperation> value_op(VLMValue value, std::optional<VLMError> failure = std::nullopt) {
  return std::make_shared<ValueOperation>(std::move(value), std::move(failure));
}

inline std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace nova::test
