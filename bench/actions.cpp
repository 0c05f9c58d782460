// Archiving 1,000 read threads of an Inbox of 2,000 in one record creation (a group over 100
// archive records, every thread's Inbox row marked removed), timed from the start of the
// operation until the Inbox's list monitor has delivered the change set without those rows;
// beside it, in the same run, a plain transaction that only sets action_removed on the same
// 1,000 rows, timed the same way.
#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Queries/VLMThreadSortQueryUtility.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace nova::data;
namespace fs = std::filesystem;

// fill() puts every second thread on the archive list, so that list holds archived_count ids only
// while both counts are equal: of 2,000 threads the even indices 0 to 1998 are taken, which is
// 1,000.
constexpr int archived_count = 1000;
constexpr int kept_count = 1000;

struct Delivered : ListMonitorObserver {
  bool done = false;
  void list_did_change(ListMonitor&) override { done = true; }
};

struct Scene {
  fs::path folder;
  std::shared_ptr<Stack> stack;
  ObjectId inbox;
  std::vector<ObjectId> archived;  // threads
  std::shared_ptr<ListMonitor> monitor;
  Delivered delivered;
  nova::OperationQueue queue{"bench-actions"};

  Scene() {
    // The process id keeps two runs apart; a folder left by an earlier process with the same id is
    // removed before the store opens.
    folder = fs::temp_directory_path() / ("nova-bench-actions-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    StoreKey key;
    key.fill(0x5A);
    stack = vlm_open_store_stack(folder / "NovaOSX.sqlite", std::make_shared<FixedKeyProvider>(key),
                                 [] { return now_date(); });
    Stack::set_default_stack(stack);
    stack->perform_sync([&](Transaction& t) { fill(t); });
    // The request is built in a read transaction because its clauses need the live folder and
    // account, which are looked up from the id that fill() kept.
    FetchRequest request = stack->perform_read([&](Transaction& t) {
      VLMFolder box(t.object(inbox));
      return VLMThreadSortQueryUtility::thread_list_clauses(std::nullopt, box.account(), box).request(VLMThreadSort::entity());
    });
    monitor = ListMonitor::make(stack, request);
    monitor->add_observer(&delivered);
  }
  ~Scene() {
    // The monitor was given a plain pointer to `delivered`, which is declared after it and so
    // would be destroyed first. Dropping the monitor here, ahead of the members' own destruction,
    // avoids that order.
    monitor.reset();
    Stack::set_default_stack(nullptr);
    stack.reset();
    fs::remove_all(folder);
  }

  // One account with its system folders; 2,000 threads of one read message in the Inbox.
  void fill(Transaction& t) {
    VLMAccount account = VLMAccount::create(t);
    account.set_accountType(raw_value(account_type::gmail));
    account.set_accountState(raw_value(account_state::enabled));
    account.set_mail(std::string("bench@example.com"));
    for (folder_type type : {folder_type::inbox, folder_type::unread, folder_type::starred, folder_type::trash,
                             folder_type::spam, folder_type::draft, folder_type::all_mail}) {
      VLMFolder f = VLMFolder::create(t);
      f.set_folderType(raw_value(type));
      f.set_gmailLabelId("L" + std::to_string(raw_value(type)));
      f.set_account(account);
      if (type == folder_type::inbox) inbox = f.object_id();
    }
    VLMFolder box(t.object(inbox));
    for (int i = 0; i < archived_count + kept_count; ++i) {
      VLMThread thread = VLMThread::create(t);
      thread.set_account(account);
      thread.set_gmailThreadId("t" + std::to_string(i));
      VLMMessage message = VLMMessage::create(t);
      message.set_account(account);
      message.set_gmailMessageId("m" + std::to_string(i));
      // Each message is one minute newer than the one before, in microseconds: i = 0 gives second
      // 1,700,000,000 and i = 1999 gives second 1,700,119,940. No two dates are equal.
      message.set_date(date_from_stored((1'700'000'000LL + i * 60) * 1'000'000));
      message.set_internal_date(message.date());
      message.set_folders({box});
      message.set_thread(thread);
      VLMMessageUtility::flags_from_folders(message, true, t);
      // Taking the even indices spreads the archived threads among the kept ones instead of making
      // them one block of neighbours by date.
      if (i % 2 == 0) archived.push_back(thread.object_id());
    }
  }

  // Waits for one delivery and uses it up. If the flag is already set it returns without running
  // the main queue, and several deliveries before the call count as one. The 60 seconds limit a
  // single run of the queue; the outer loop starts another while the flag is down.
  void deliver() {
    while (!delivered.done) nova::run_main_until([&] { return delivered.done; }, std::chrono::seconds(60));
    delivered.done = false;
  }

  // Puts the archived threads back: the records go, the rows show again.
  void restore() {
    stack->perform_sync([&](Transaction& t) {
      for (const VLMAction& action : VLMAction::fetch(t, VLMAction::request())) {
        // The records were fetched before the first deletion, so one reached later may already be
        // deleted in this transaction; it is skipped.
        if (!action.object().is_deleted()) t.delete_object(action.object());
      }
      for (const ObjectId& id : archived) {
        VLMThread thread(t.object(id));
        for (const VLMThreadSort& row : thread.sort_threads()) row.set_action_removed(0);
      }
    });
    // Uses up the change set caused by the restore itself. Left pending, it would satisfy the next
    // deliver() at once and stop that iteration's clock too early.
    deliver();
  }

  std::shared_ptr<VLMRunActionInfo> archive_request() {
    auto info = std::make_shared<VLMRunActionInfo>(
        stack->perform_read([&](Transaction& t) { return VLMShadowRef<VLMFolder>(VLMFolder(t.object(inbox))); }));
    info->action_type = vlm_action_type::archive;
    info->threads.emplace();
    // The thread references are collected once, before the timing starts, and the same info object
    // then serves every iteration.
    stack->perform_read([&](Transaction& t) {
      for (const ObjectId& id : archived) info->threads->emplace_back(VLMThread(t.object(id)));
    });
    return info;
  }
};

// Built on first use and shared by both cases, so each case has to leave the rows as it found
// them; measure() does this through restore().
Scene& scene() {
  static Scene s;
  return s;
}

template <class Step>
void measure(benchmark::State& state, Step step) {
  Scene& s = scene();
  double slowest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step(s);
    s.deliver();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    slowest = std::max(slowest, seconds);
    // Read before restore() brings the rows back: with 1,000 of 2,000 threads archived, 1,000 rows
    // should be left.
    state.counters["rows_left"] = static_cast<double>(s.monitor->count());
    s.restore();
  }
  state.counters["slowest_ms"] = slowest * 1e3;
}

void BM_ArchiveThousandThreads(benchmark::State& state) {
  const auto info = scene().archive_request();
  std::size_t records = 0;
  measure(state, [&](Scene& s) {
    auto op = std::make_shared<VLMActionCreateDataOperation>();
    op->info = info;
    s.queue.add_operation(op);
    op->wait_until_finished();
    if (op->error()) state.SkipWithError(op->error()->text().c_str());
    // The records have to be counted inside the step, since measure() calls restore() right after
    // the delivery and that deletes them.
    records = s.stack->perform_read([](Transaction& t) { return t.count(VLMAction::request()); });
  });
  state.counters["records"] = static_cast<double>(records);
}
// Manual time reports only what measure() passes to SetIterationTime, which leaves restore() out
// of the figure.
BENCHMARK(BM_ArchiveThousandThreads)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainTransactionOnTheSameRows(benchmark::State& state) {
  measure(state, [](Scene& s) {
    s.stack->perform_sync([&](Transaction& t) {
      VLMFolder box(t.object(s.inbox));
      for (const ObjectId& id : s.archived) {
        VLMThreadUtility::get_thread_sort(VLMThread(t.object(id)), box).set_action_removed(1);
      }
    });
  });
}
BENCHMARK(BM_PlainTransactionOnTheSameRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
