// Transactions group changes of layers: they are laid out together when the outermost one
// commits, and their implicit animations share a duration, a timing and a completion.
//
// - Changes made outside any transaction fall in an implicit one, committed on the next turn of
//   the main queue (or by flush()).
// - A nested transaction inherits the duration, timing and disabled flag of the one around it
//   until it sets its own.
// - The completion of a transaction runs once, on the main queue, when every animation added
//   inside it (nested transactions included) has ended or was removed; without animations, on the
//   next turn of the main queue after the commit.
//
//   nova::layer::Transaction::begin();
//   nova::layer::Transaction::set_animation_duration(0.5);
//   nova::layer::Transaction::set_completion_block([] { ... });
//   layer->set_frame({0, 0, 200, 40});
//   nova::layer::Transaction::commit();
//
// Main thread only.
#pragma once

#include "Platform/Layer/TimingFunction.h"

#include <cstddef>
#include <functional>

namespace nova::layer {

class Transaction {
 public:
  // Seconds of an implicit animation when no transaction sets a duration.
  static constexpr double default_duration = 0.25;

  static void begin();
  // Ends the innermost transaction; the outermost one first lays out what needs it.
  static void commit();
  // Commits the implicit transaction now when no explicit one is open.
  static void flush();

  // The innermost transaction's settings (an implicit transaction begins when none is open).
  static bool disable_actions();
  static void set_disable_actions(bool disabled);
  static double animation_duration();
  static void set_animation_duration(double seconds);
  static TimingFunction timing_function();
  static void set_timing_function(TimingFunction timing);
  static void set_completion_block(std::function<void()> completion);

  // Open transactions, the implicit one included.
  static std::size_t depth();
};

// A transaction for the lifetime of the object; optionally with actions disabled.
class ScopedTransaction {
 public:
  explicit ScopedTransaction(bool disable_actions = false);
  ~ScopedTransaction();
  ScopedTransaction(const ScopedTransaction&) = delete;
  ScopedTransaction& operator=(const ScopedTransaction&) = delete;
};

}  // namespace nova::layer
