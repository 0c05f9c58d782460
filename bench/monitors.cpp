// A list monitor over 100,000 sort rows of one folder whose thread is not in the trash, newest
// first (the shape of the message list):
// - time to open the monitor (it reads the ids and sort keys of every row, no objects);
// - time from a commit to the delivered change set (did-change on the main queue) for a
//   one-row edit of the sort key, for an insert of 100 rows, and for a thread put in the trash,
//   which takes its row out of the list without touching the row;
// - the heap the monitor keeps per listed row.
#include "MonitorDelivery.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/MainQueue.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace nova::data;
namespace fs = std::filesystem;

constexpr int row_count = 100'000;

const Model& bench_model() {
  static const Model* model = [] {
    auto* m = new Model("MonitorBench");
    m->entity("Row").attribute("folder", AttributeType::int32).attribute("date", AttributeType::date)
        .attribute("flag", AttributeType::int16).to_one("thread", "Thread", "rows");
    m->entity("Thread").attribute("trash", AttributeType::int16).to_many("rows", "Row", "thread");
    m->index("Row", {"folder", "date"});
    m->finalize();
    return m;
  }();
  return *model;
}

struct Fixture {
  fs::path folder;
  std::shared_ptr<Stack> stack;
  std::vector<ObjectId> rows;
  std::vector<ObjectId> threads;
  std::mt19937 random{42};

  Fixture() {
    folder = fs::temp_directory_path() / ("nova-bench-monitors-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    StackOptions options;
    options.file = folder / "monitors.sqlite";
    options.model = &bench_model();
    stack = Stack::open(std::move(options));
    const Entity& row = bench_model().entity_ref("Row");
    for (int start = 0; start < row_count; start += 5000) {
      stack->perform_sync([&](Transaction& t) {
        for (int i = start; i < start + 5000; ++i) {
          rows.push_back(make_row(t, row, i));
          threads.push_back(t.object(rows.back()).to_one("thread").id());
        }
      });
    }
  }
  ~Fixture() {
    stack.reset();
    fs::remove_all(folder);
  }
  ObjectId make_row(Transaction& t, const Entity& row, std::int64_t seconds) {
    Object o = t.create(row);
    o.set_int(*row.attribute("folder"), 1);
    o.set_to_one("thread", t.create("Thread"));
    o.set_date(*row.attribute("date"), date_from_stored(seconds * 1'000'000));
    return o.id();
  }
  FetchRequest request() const {
    return FetchRequest(bench_model().entity_ref("Row"))
        .where(Key("folder") == 1 && Key("thread.trash") == 0)
        .order_by("date", false)
        .prefetch("thread")
        .batch_size(20);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Opening a monitor over the 100,000 rows.
void BM_Open(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto monitor = ListMonitor::make(f.stack, f.request());
    state.counters["rows"] = static_cast<double>(monitor->count());
    benchmark::DoNotOptimize(monitor);
  }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// Times from the end of the commit to the delivery of its change set; `undo`, when given, runs
// after each timed commit (untimed, its change set delivered too) so the list stays as long.
template <class Commit, class Undo>
void measure(benchmark::State& state, Commit commit, Undo undo) {
  Fixture& f = fixture();
  auto monitor = ListMonitor::make(f.stack, f.request());
  MonitorDelivery delivery;
  monitor->add_observer(&delivery);
  double slowest = 0;
  for (auto _ : state) {
    auto done = commit(f);
    const double seconds = delivery.time_next();
    state.SetIterationTime(seconds);
    slowest = std::max(slowest, seconds);
    if (undo(f, done)) delivery.wait();
  }
  state.counters["rows"] = static_cast<double>(monitor->count());
  state.counters["slowest_us"] = slowest * 1e6;
}

template <class Commit>
void measure(benchmark::State& state, Commit commit) {
  measure(state, [&](Fixture& f) { return commit(f), 0; }, [](Fixture&, int) { return false; });
}

void BM_OneRowEdit(benchmark::State& state) {
  measure(state, [](Fixture& f) {
    const ObjectId id = f.rows[f.random() % f.rows.size()];
    f.stack->perform_sync([&](Transaction& t) {
      const Attribute& date = *bench_model().entity_ref("Row").attribute("date");
      t.object(id).set_date(date, date_from_stored(static_cast<std::int64_t>(f.random() % row_count) * 1'000'000 + 1));
    });
  });
}
BENCHMARK(BM_OneRowEdit)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HundredRowInsert(benchmark::State& state) {
  measure(
      state,
      [](Fixture& f) {
        return f.stack->perform_sync([&](Transaction& t) {
          const Entity& row = bench_model().entity_ref("Row");
          std::vector<ObjectId> added;
          for (int i = 0; i < 100; ++i) {
            added.push_back(f.make_row(t, row, static_cast<std::int64_t>(f.random() % row_count)));
          }
          return added;
        });
      },
      [](Fixture& f, const std::vector<ObjectId>& added) {
        f.stack->perform_sync([&](Transaction& t) {
          for (const ObjectId& id : added) t.delete_object(t.object(id));
        });
        return true;
      });
}
BENCHMARK(BM_HundredRowInsert)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ThreadTrashed(benchmark::State& state) {
  auto set_trash = [](Fixture& f, ObjectId thread, int trash) {
    f.stack->perform_sync([&](Transaction& t) {
      t.object(thread).set_int(*bench_model().entity_ref("Thread").attribute("trash"), trash);
    });
  };
  measure(
      state,
      [&](Fixture& f) {
        const ObjectId thread = f.threads[f.random() % f.threads.size()];
        set_trash(f, thread, 1);
        return thread;
      },
      [&](Fixture& f, ObjectId thread) {
        set_trash(f, thread, 0);
        return true;
      });
}
BENCHMARK(BM_ThreadTrashed)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The heap a monitor keeps once its list is loaded, per row.
void BM_MemoryPerRow(benchmark::State& state) {
  Fixture& f = fixture();
  double per_row = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    auto monitor = ListMonitor::make(f.stack, f.request());
    malloc_trim(0);
    const std::size_t after = mallinfo2().uordblks;
    per_row = static_cast<double>(after - before) / static_cast<double>(monitor->count());
    benchmark::DoNotOptimize(monitor);
  }
  state.counters["bytes_per_row"] = per_row;
}
BENCHMARK(BM_MemoryPerRow)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
