// How much of a message the MIME layer reads. A crafted message of a few megabytes can declare
// hundreds of thousands of parts, each costing time and memory; parsing and walking stop once
// `max_parts` parts have been read (containers, attached messages and leaves alike).
#pragma once

#include <cstddef>

namespace nova::mail {

struct MimeLimits {
  std::size_t max_parts = 5000;

  // The process's limits (the defaults until `set_shared` replaces them: start-up, tests).
  static MimeLimits shared();
  // A limit below one part counts as one.
  static void set_shared(MimeLimits limits);
};

}  // namespace nova::mail
