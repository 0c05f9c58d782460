/*
 * Turns window focus changes and application activations into debounced reports. A change of a
 * window's active flag causes a rescan of the windows, windows_changed compares the result with
 * the last reported state, and a difference starts one wake-up that reports when it fires.
 * application_activated skips that wait. The signal and clock callbacks hold weak pointers to the
 * watcher, so they neither keep it alive nor touch it once it is gone.
 */
#include "App/LifeCycle/VLMActivationWatcher.h"

#include "Platform/Dispatch/DispatchQueue.h"

#include <gtkmm/application.h>
#include <gtkmm/window.h>

std::shared_ptr<VLMActivationWatcher> VLMActivationWatcher::make(Handlers handlers,
                                                                 std::shared_ptr<nova::Clock> clock) {
  // Uses new because the constructor is private and out of make_shared's reach.
  return std::shared_ptr<VLMActivationWatcher>(
      new VLMActivationWatcher(std::move(handlers), clock ? std::move(clock) : nova::Clock::current()));
}

VLMActivationWatcher::VLMActivationWatcher(Handlers handlers, std::shared_ptr<nova::Clock> clock)
    : handlers_(std::move(handlers)), clock_(std::move(clock)) {}

VLMActivationWatcher::~VLMActivationWatcher() { cancel_pending(); }

void VLMActivationWatcher::cancel_pending() {
  if (pending_) clock_->cancel(*pending_);
  pending_.reset();
}

void VLMActivationWatcher::application_activated() {
  // Drops a waiting resign, which would otherwise be reported shortly after this activation. The
  // handler runs on each call, even if active_ was already true.
  cancel_pending();
  active_ = true;
  if (handlers_.did_become_active) handlers_.did_become_active();
}

void VLMActivationWatcher::windows_changed(bool any_window_active) {
  if (any_window_active == active_) {
    cancel_pending();  // back where it was: nothing to report
    return;
  }
  // The same change is already waiting; scheduling it again would push its report back with each
  // further signal.
  if (pending_ && pending_to_active_ == any_window_active) return;
  settle(any_window_active);
}

void VLMActivationWatcher::settle(bool to_active) {
  cancel_pending();
  pending_to_active_ = to_active;
  std::weak_ptr<VLMActivationWatcher> weak = weak_from_this();
  pending_ = clock_->schedule(clock_->now() + settle_delay, [weak, to_active] {
    nova::DispatchQueue::main()->async([weak, to_active] {
      auto self = weak.lock();
      // The state may change between the clock firing and this block running on the main queue. A
      // cleared pending_ or a reversed direction drops the report.
      if (!self || !self->pending_ || self->pending_to_active_ != to_active) return;
      // Both fields are updated before the handler runs, so a handler that reads active() sees the
      // new state.
      self->pending_.reset();
      self->active_ = to_active;
      const auto& handler = to_active ? self->handlers_.did_become_active : self->handlers_.did_resign_active;
      if (handler) handler();
    });
  });
}

void VLMActivationWatcher::watch(Gtk::Application& application) {
  application_ = &application;
  for (Gtk::Window* window : application.get_windows()) watch_window(*window);
  std::weak_ptr<VLMActivationWatcher> weak = weak_from_this();
  application.signal_window_added().connect([weak](Gtk::Window* window) {
    if (auto self = weak.lock(); self && window) self->watch_window(*window);
  });
}

void VLMActivationWatcher::watch_window(Gtk::Window& window) {
  std::weak_ptr<VLMActivationWatcher> weak = weak_from_this();
  window.property_is_active().signal_changed().connect([weak] {
    auto self = weak.lock();
    if (!self || !self->application_) return;
    // One window's signal says nothing about the others, so the scan covers them all. Moving from
    // one window to another can give false and then true; the second result cancels the wait begun
    // by the first.
    bool any = false;
    for (Gtk::Window* each : self->application_->get_windows()) any = any || each->is_active();
    self->windows_changed(any);
  });
}
