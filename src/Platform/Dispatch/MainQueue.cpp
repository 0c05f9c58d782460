#include "Platform/Dispatch/MainQueue.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/detail/CurrentQueue.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace nova {

namespace {

// GLib guards its main contexts with locks ThreadSanitizer cannot see (futexes behind GMutex),
// so under ThreadSanitizer the context's users here also take this lock: a source attached by
// another thread and an iteration of the main thread are then ordered where it can see them.
// The iterations of drain_main_queue and run_main_until never block while they hold it.
#if defined(__SANITIZE_THREAD__)
constexpr bool g_order_context_uses = true;
#else
constexpr bool g_order_context_uses = false;
#endif

std::recursive_mutex& context_order() {
  static auto* lock = new std::recursive_mutex;  // leaked: used until the process ends
  return *lock;
}

// Holds the lock only under ThreadSanitizer.
class ContextUse {
 public:
  ContextUse() {
    if (g_order_context_uses) context_order().lock();
  }
  ~ContextUse() {
    if (g_order_context_uses) context_order().unlock();
  }
  ContextUse(const ContextUse&) = delete;
  ContextUse& operator=(const ContextUse&) = delete;
};

// The thread that runs static initialisation is the one that starts the process.
const std::thread::id g_main_thread_id = std::this_thread::get_id();

std::atomic<std::size_t> g_main_items_run{0};

// Items run from one idle source on the GLib default main context; the source exists only while
// items wait.
class MainDispatchQueue final : public DispatchQueue {
 public:
  MainDispatchQueue() : DispatchQueue("nova.main", Kind::main, QualityOfService::user_interactive) {}

  void async(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(work));
      if (scheduled_) return;
      scheduled_ = true;
    }
    ContextUse use;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &MainDispatchQueue::dispatch, this, nullptr);
    g_source_set_name(source, "nova.main");
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
    g_main_context_wakeup(g_main_context_default());
  }

  void sync(const std::function<void()>& work) override {
    if (is_main_thread()) {
      work();
      return;
    }
    detail::run_and_wait(*this, work);
  }

  bool is_current() const override { return is_main_thread(); }

 private:
  // Runs the items waiting when it starts (not those they queue: those come on the next turn of
  // the main context, after other sources had theirs).
  static gboolean dispatch(gpointer data) {
    auto* self = static_cast<MainDispatchQueue*>(data);
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(self->mutex_);
      batch.swap(self->items_);
    }
    detail::CurrentQueueScope scope(self);
    for (auto& work : batch) {
      work();
      work = nullptr;
      g_main_items_run.fetch_add(1);
    }
    std::lock_guard lock(self->mutex_);
    if (!self->items_.empty()) return G_SOURCE_CONTINUE;
    self->scheduled_ = false;
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::deque<std::function<void()>> items_;
  bool scheduled_ = false;
};

}  // namespace

bool is_main_thread() { return std::this_thread::get_id() == g_main_thread_id; }

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainDispatchQueue>());  // leaked
  return *queue;
}

std::size_t drain_main_queue() {
  (void)DispatchQueue::main();
  std::size_t before = g_main_items_run.load();
  GMainContext* context = g_main_context_default();
  while (true) {
    ContextUse use;
    if (!g_main_context_iteration(context, FALSE)) break;
  }
  return g_main_items_run.load() - before;
}

bool run_main_until(const std::function<bool()>& done, Duration timeout) {
  (void)DispatchQueue::main();
  GMainContext* context = g_main_context_default();
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    if (g_order_context_uses) {
      // Never blocks inside the context while holding the lock: one turn, then a short nap.
      bool dispatched = false;
      {
        ContextUse use;
        dispatched = g_main_context_iteration(context, FALSE);
      }
      if (!dispatched) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    // Wake up now and then, so that a condition changed by another thread is seen.
    GSource* tick = g_timeout_source_new(5);
    g_source_set_callback(tick, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  return true;
}

}  // namespace nova
