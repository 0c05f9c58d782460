// What layers and the animation driver tell the transactions (internal to the layer library).
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace nova::layer {
class Layer;
}

namespace nova::layer::detail {

// The completion of one transaction and the animations it still waits for.
struct CompletionGroup {
  std::function<void()> completion;
  int pending = 0;
  bool committed = false;
  bool fired = false;
};

using CompletionGroups = std::vector<std::shared_ptr<CompletionGroup>>;  // outermost first

// A layer changed: it joins the open transaction (an implicit one begins when none is open).
void transaction_note_change(Layer& layer);
// A layer needs layout at the outermost commit.
void transaction_note_needs_layout(Layer& layer);
// The groups of the open transactions; each now waits for one more animation.
CompletionGroups transaction_add_animation();
// An animation counted in these groups ended (or was removed).
void transaction_animation_ended(const CompletionGroups& groups);

}  // namespace nova::layer::detail
