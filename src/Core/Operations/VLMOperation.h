// An operation whose result has a fixed type T. It adds nothing to VLMBaseOperation: T says what
// a finished operation holds in `result`, and `typed_result` reads it back as T.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <optional>

template <class T>
class VLMOperation : public VLMBaseOperation {
 public:
  using result_type = T;

  // The result when it holds a T; nothing when it is absent or of another type.
  std::optional<T> typed_result() const { return result().template as<T>(); }
};

// An operation that finishes with no result.
template <>
class VLMOperation<void> : public VLMBaseOperation {
 public:
  using result_type = void;
};
