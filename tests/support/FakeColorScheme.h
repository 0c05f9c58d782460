// A colour-scheme source whose answer the test sets; change() reports it as the desktop would.
#pragma once

#include "Platform/System/ColorSchemeSource.h"

#include <functional>
#include <memory>

namespace nova::test {

class FakeColorScheme final : public nova::system::ColorSchemeSource {
 public:
  struct State {
    bool dark = false;
    std::function<void()> changed;
  };

  explicit FakeColorScheme(std::shared_ptr<State> state) : state_(std::move(state)) {}
  bool is_dark() override { return state_->dark; }
  void set_changed_handler(std::function<void()> changed) override { state_->changed = std::move(changed); }

  // Sets the answer and reports a change.
  static void change(State& state, bool dark) {
    state.dark = dark;
    if (state.changed) state.changed();
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace nova::test
