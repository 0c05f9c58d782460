/*
 * Keeps a stack of window and event pairs; a scope pushes one and its destructor pops the last, so
 * scopes must end in reverse order.
 */
#include "Platform/Layer/Gtk/CurrentEvent.h"

#include <utility>
#include <vector>

namespace nova::layer {

namespace {

std::vector<std::pair<const void*, const InputEvent*>>& deliveries() {
  static std::vector<std::pair<const void*, const InputEvent*>> stack;
  return stack;
}

}  // namespace

CurrentEvent::Scope::Scope(const void* window, const InputEvent& event) { deliveries().emplace_back(window, &event); }

CurrentEvent::Scope::~Scope() { deliveries().pop_back(); }

const InputEvent* CurrentEvent::of_window(const void* window) {
  if (!window) return nullptr;
  auto& stack = deliveries();
  // Searched from the newest, so a nested delivery hides the same window's outer one.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->first == window) return it->second;
  }
  return nullptr;
}

}  // namespace nova::layer
