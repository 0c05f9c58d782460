/*
 * Keeps a stack of open transactions and collects the layer changes, layouts and animations that
 * happen inside them. A change made with no transaction open starts an implicit one, whose commit
 * is posted to the main queue. Closing a frame may run the queued layouts and mark the touched
 * layers as drawn, then lets the frame's completion fire once its animations have ended. All of
 * this shares one unlocked state, so it must stay on the main thread.
 */
#include "Platform/Layer/Transaction.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/detail/LayerAccess.h"
#include "Platform/Layer/detail/TransactionHooks.h"

#include <algorithm>
#include <optional>

namespace nova::layer {

namespace {

struct Frame {
  bool implicit = false;
  std::optional<bool> disable_actions;
  std::optional<double> duration;
  std::optional<TimingFunction> timing;
  // Shared because animations hold the group after the frame is popped, until they end.
  std::shared_ptr<detail::CompletionGroup> group = std::make_shared<detail::CompletionGroup>();
};

struct State {
  std::vector<Frame> frames;  // outermost first; only the first can be implicit
  bool implicit_commit_scheduled = false;
  // The implicit transaction's turn came while explicit ones were still open: it commits when
  // they have.
  bool implicit_commit_due = false;
  // Layers changed since the last transaction closed: drawn (and so animatable) from then on.
  std::vector<std::weak_ptr<Layer>> touched;
  std::vector<std::weak_ptr<Layer>> layout_queue;
};

State& state() {
  static State s;
  return s;
}

// Called both at commit and at each animation's end, since either can come last. A group with no
// animations therefore fires at its commit. The completion is queued, so it never runs inside the
// caller.
void fire_if_done(const std::shared_ptr<detail::CompletionGroup>& group) {
  if (!group->committed || group->pending > 0 || group->fired) return;
  group->fired = true;
  if (group->completion) DispatchQueue::main()->async(std::move(group->completion));
}

void commit_implicit();

void ensure_frame() {
  State& s = state();
  if (!s.frames.empty()) return;
  Frame implicit;
  implicit.implicit = true;
  s.frames.push_back(std::move(implicit));
  if (s.implicit_commit_scheduled) return;
  // One posted turn is enough: if flush closes the frame early and a new implicit one opens before
  // that turn, the turn serves the new frame.
  s.implicit_commit_scheduled = true;
  DispatchQueue::main()->async([] {
    state().implicit_commit_scheduled = false;
    commit_implicit();
  });
}

std::size_t depth_of(const Layer& layer) {
  std::size_t depth = 0;
  for (const Layer* up = layer.superlayer(); up; up = up->superlayer()) ++depth;
  return depth;
}

// Lays out every queued layer, superlayers before their sublayers (laying a layer out queues
// only layers below it).
void run_layout() {
  State& s = state();
  while (!s.layout_queue.empty()) {
    // The batch owns its layers, so layout code that drops one cannot destroy it midway. Queued
    // flags are cleared before any layout runs, so a layer queued again meanwhile lands in the
    // next round of the loop.
    std::vector<std::pair<std::size_t, std::shared_ptr<Layer>>> batch;
    for (auto& weak : s.layout_queue) {
      if (auto layer = weak.lock()) {
        detail::LayerAccess::set_layout_queued(*layer, false);
        batch.emplace_back(depth_of(*layer), std::move(layer));
      }
    }
    s.layout_queue.clear();
    std::stable_sort(batch.begin(), batch.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [depth, layer] : batch) detail::LayerAccess::lay_out_if_needed(*layer);
  }
}

// Pops the innermost frame; the last explicit one to close lays out, the last one of all makes
// the changed layers drawn.
void close_frame() {
  State& s = state();
  // With an implicit frame and two explicit ones open, closing the inner one (size 3) skips
  // layout; closing the outer one (size 2, implicit in front) runs it.
  bool no_explicit_left = s.frames.size() == 1 || (s.frames.size() == 2 && s.frames.front().implicit);
  // Runs before the pop, so changes made by layout still join this frame and use its settings.
  if (no_explicit_left) run_layout();
  auto group = s.frames.back().group;
  s.frames.pop_back();
  if (s.frames.empty()) {
    auto touched = std::move(s.touched);
    s.touched.clear();
    for (auto& weak : touched) {
      if (auto layer = weak.lock()) detail::LayerAccess::mark_drawn(*layer);
    }
  }
  group->committed = true;
  fire_if_done(group);
}

void commit_implicit() {
  State& s = state();
  if (s.frames.empty()) return;
  // Explicit frames lie on top and must close first; commit finishes the job through the due flag.
  if (s.frames.size() > 1) {
    s.implicit_commit_due = true;
    return;
  }
  s.implicit_commit_due = false;
  close_frame();
}

// The reference lasts only until the next frame is pushed or popped.
Frame& innermost() {
  ensure_frame();
  return state().frames.back();
}

// The setting of the innermost frame that has one.
template <class T>
std::optional<T> inherited(std::optional<T> Frame::*field) {
  // If the outer frame sets a duration of 2 and the inner none, the answer is 2. An inner false
  // for disable_actions still beats an outer true, because a set value counts whatever it is.
  const auto& frames = state().frames;
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    if ((*it).*field) return (*it).*field;
  }
  return std::nullopt;
}

}  // namespace

void Transaction::begin() {
  State& s = state();
  s.frames.push_back(Frame{});
}

void Transaction::commit() {
  State& s = state();
  if (s.frames.empty() || s.frames.back().implicit) return;  // no explicit transaction is open
  close_frame();
  if (s.frames.size() == 1 && s.implicit_commit_due) commit_implicit();
}

void Transaction::flush() {
  State& s = state();
  if (s.frames.size() == 1 && s.frames.front().implicit) commit_implicit();
}

bool Transaction::disable_actions() { return inherited(&Frame::disable_actions).value_or(false); }
void Transaction::set_disable_actions(bool disabled) { innermost().disable_actions = disabled; }
double Transaction::animation_duration() { return inherited(&Frame::duration).value_or(default_duration); }
void Transaction::set_animation_duration(double seconds) { innermost().duration = seconds; }
TimingFunction Transaction::timing_function() {
  return inherited(&Frame::timing).value_or(TimingFunction::standard);
}
void Transaction::set_timing_function(TimingFunction timing) { innermost().timing = timing; }
void Transaction::set_completion_block(std::function<void()> completion) {
  innermost().group->completion = std::move(completion);
}
std::size_t Transaction::depth() { return state().frames.size(); }

ScopedTransaction::ScopedTransaction(bool disable_actions) {
  Transaction::begin();
  // Passing false sets nothing, so an outer transaction's choice still holds.
  if (disable_actions) Transaction::set_disable_actions(true);
}

ScopedTransaction::~ScopedTransaction() { Transaction::commit(); }

namespace detail {

void transaction_note_change(Layer& layer) {
  ensure_frame();
  if (LayerAccess::touched(layer)) return;
  auto weak = layer.weak_from_this();
  // Without a shared owner, as in a constructor, the layer is left unmarked, so a later change can
  // still be noted.
  if (weak.expired()) return;
  LayerAccess::set_touched(layer, true);
  state().touched.push_back(std::move(weak));
}

void transaction_note_needs_layout(Layer& layer) {
  ensure_frame();
  if (LayerAccess::layout_queued(layer)) return;
  auto weak = layer.weak_from_this();
  if (weak.expired()) return;
  LayerAccess::set_layout_queued(layer, true);
  state().layout_queue.push_back(std::move(weak));
}

CompletionGroups transaction_add_animation() {
  ensure_frame();
  CompletionGroups groups;
  // Each open frame waits for the animation, so an outer completion also waits for animations
  // added in nested transactions. The returned groups must be handed back exactly once, or the
  // pending counts go wrong.
  for (auto& frame : state().frames) {
    ++frame.group->pending;
    groups.push_back(frame.group);
  }
  return groups;
}

void transaction_animation_ended(const CompletionGroups& groups) {
  // Innermost first, so that a nested completion is queued before the one around it.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    --(*it)->pending;
    fire_if_done(*it);
  }
}

}  // namespace detail

}  // namespace nova::layer
