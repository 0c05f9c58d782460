// A scripted IDLE session: it records what the IDLE operation asks of it (in order), and the
// test ends the current IDLE when it chooses, by posting the completion on the session's
// callback queue as the mail library would (also when a cancel is on its way: the operation
// itself must drop such a completion).
#pragma once

#include "Platform/Dispatch/DispatchQueue.h"
#include "Sync/Idle/VLMIdleSession.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ScriptedIdleSession : public VLMIdleSession, public std::enable_shared_from_this<ScriptedIdleSession> {
 public:
  ScriptedIdleSession(account_type type, std::string user, std::string secret)
      : type(type), user(std::move(user)), secret(std::move(secret)) {}

  const account_type type;
  const std::string user;
  const std::string secret;

  std::shared_ptr<nova::DispatchQueue> callback_queue() const override { return queue_; }

  // The session makes no IDLE operation.
  bool no_idle = false;

  std::shared_ptr<IdleOperation> idle_operation(const std::string& folder, std::uint32_t last_known_uid) override {
    record("idle " + folder + " " + std::to_string(last_known_uid));
    if (no_idle) return nullptr;
    auto idle = std::make_shared<Idle>(weak_from_this());
    std::lock_guard lock(mutex_);
    current_ = idle;
    return idle;
  }
  void cancel_all_operations() override { record("cancel all"); }
  void disconnect(Completion completion) override {
    record("disconnect");
    queue_->async([completion] {
      if (completion) completion(std::nullopt);
    });
  }

  // Ends the current IDLE: its completion is posted on the callback queue.
  void end_idle(std::optional<VLMError> error = std::nullopt) {
    Completion completion;
    {
      std::lock_guard lock(mutex_);
      if (current_) completion = std::move(current_->completion);
    }
    if (completion) queue_->async([completion, error] { completion(error); });
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : events_) n += e == event;
    return n;
  }
  // Waits (with a cap that only catches hangs) until `event` has been recorded `times` times.
  bool wait_for(const std::string& event, std::size_t times = 1) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      std::size_t n = 0;
      for (const auto& e : events_) n += e == event;
      return n >= times;
    });
  }
  // Runs everything queued on the callback queue so far.
  void settle() const {
    queue_->sync([] {});
  }

 private:
  struct Idle : IdleOperation {
    explicit Idle(std::weak_ptr<ScriptedIdleSession> session) : session(std::move(session)) {}
    void start(Completion c) override {
      {
        std::lock_guard lock(mutex);
        completion = std::move(c);
      }
      if (auto s = session.lock()) s->record("start");
    }
    void interrupt_idle() override {
      if (auto s = session.lock()) s->record("interrupt");
    }
    void cancel() override {
      if (auto s = session.lock()) s->record("cancel idle");
    }
    std::weak_ptr<ScriptedIdleSession> session;
    std::mutex mutex;
    Completion completion;
  };

  void record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }

  std::shared_ptr<nova::DispatchQueue> queue_ = nova::DispatchQueue::serial("scripted idle session");
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> events_;
  std::shared_ptr<Idle> current_;
};

// Makes scripted sessions and keeps every one it made, in order. What it keeps outlives it: an
// operation cancelled at the end of a test may still be making its session on another thread.
class ScriptedSessions {
 public:
  VLMIdleSessionFactory factory() {
    return [state = state_](account_type type, const std::string& user, const std::string& secret) {
      auto session = std::make_shared<ScriptedIdleSession>(type, user, secret);
      std::lock_guard lock(state->mutex);
      session->no_idle = state->no_idle;
      state->made.push_back(session);
      state->changed.notify_all();
      return std::static_pointer_cast<VLMIdleSession>(session);
    };
  }
  std::vector<std::shared_ptr<ScriptedIdleSession>> made() const {
    std::lock_guard lock(state_->mutex);
    return state_->made;
  }
  std::size_t size() const { return made().size(); }
  // Waits (capped) until `n` sessions exist and the last one has started an IDLE.
  std::shared_ptr<ScriptedIdleSession> wait_idling(std::size_t n) {
    std::shared_ptr<ScriptedIdleSession> session;
    {
      std::unique_lock lock(state_->mutex);
      if (!state_->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state_->made.size() >= n; }))
        return nullptr;
      session = state_->made[n - 1];
    }
    return session->wait_for("start") ? session : nullptr;
  }

  // Sessions made from now on make no IDLE operation.
  void refuse_idle() {
    std::lock_guard lock(state_->mutex);
    state_->no_idle = true;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<ScriptedIdleSession>> made;
    bool no_idle = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
