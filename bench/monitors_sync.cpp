// A list monitor over 100,000 sort rows of one folder of the real store model while the
// thread-list sync of another folder commits 2,000 generated threads into the same store
// (google-fake on loopback): time from the commit of a one-row edit, and of a 100-row insert,
// to the delivered change set. Argument 0: the store idle (the baseline of the same run);
// 1: a sync running. Counters: median_us and slowest_us of the iterations,
// iterations_during_sync (how many ended while the sync was still running) and synced_messages
// (what the sync had stored by the end).
#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Accounts/Google/VLMGoogleServiceTables.h"
#include "MonitorDelivery.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/ListSync/VLMListSyncThreadOperation.h"
#include "support/FakeProcess.h"
#include "support/AliceFake.h"
#include "support/FakeTokenData.h"
#include "support/GoogleClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nova::data::Key;

constexpr int listed_rows = 100'000;
constexpr int synced_threads = 2'000;
const std::string mail = "alice@example.org";
const std::string client_id = "nova-bench.apps.example.com";

struct SyncFixture {
  fs::path folder;
  std::unique_ptr<nova::test::FakeProcess> fake;
  std::unique_ptr<nova::test::GoogleClient> client;
  std::shared_ptr<nova::data::Stack> stack;
  std::shared_ptr<VLMAccountShadow> account;
  nova::data::ObjectId listed_folder;
  std::vector<nova::data::ObjectId> rows;
  std::mt19937 random{42};
  nova::OperationQueue queue{"bench_monitors_sync", 1};
  bool generated = false;

  SyncFixture() {
    folder = fs::temp_directory_path() / ("nova-bench-monitors-sync-" + std::to_string(::getpid()));
    nova::bench::AliceFake started = nova::bench::start_alice_fake(folder, client_id);
    fake = std::move(started.fake);
    client = std::move(started.client);

    nova::data::StoreKey key;
    key.fill(0x5A);
    stack = vlm_open_store_stack(folder / "NovaOSX.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key));
    nova::data::Stack::set_default_stack(stack);

    const nova::data::Bytes token_data = nova::bench::fake_token_data(*client, mail, client_id);

    account = stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount a = VLMAccount::create(t);
      a.set_mail(mail);
      a.set_accountState(1);
      a.set_accountType(2);
      a.set_tokenData(token_data);
      VLMPathUtility::create_account_path(a);
      for (const auto& [label, type] : std::vector<std::pair<std::string, folder_type>>{
               {"INBOX", folder_type::inbox}, {"UNREAD", folder_type::unread}, {"LISTED", folder_type::generic}}) {
        VLMFolder f = VLMFolder::create(t);
        f.set_gmailLabelId(label);
        f.set_path(label);
        f.set_name(label);
        f.set_folderType(raw_value(type));
        f.set_gmailMessagesTotal(1);
        f.set_account(a);
        if (label == "LISTED") listed_folder = f.object_id();
      }
      return VLMAccountShadow::make(a);
    });
    for (int start = 0; start < listed_rows; start += 5000) {
      stack->perform_sync([&](nova::data::Transaction& t) {
        for (int i = start; i < start + 5000; ++i) rows.push_back(make_row(t, i));
      });
    }
  }
  ~SyncFixture() {
    queue.wait_until_all_operations_are_finished();
    nova::data::Stack::set_default_stack(nullptr);
    stack.reset();
    client.reset();
    fake.reset();
    fs::remove_all(folder);
  }

  VLMFolder listed(nova::data::Transaction& t) const { return VLMFolder(t.object(listed_folder)); }
  nova::data::ObjectId make_row(nova::data::Transaction& t, std::int64_t seconds) {
    VLMThread thread = VLMThread::create(t);
    VLMThreadSort row = VLMThreadSort::create(t);
    row.set_folder(listed(t));
    row.set_thread(thread);
    row.set_date(nova::data::Date(std::chrono::seconds(seconds)));
    return row.object_id();
  }
  nova::data::FetchRequest request() const {
    return VLMThreadSort::request()
        .where(Key("folder") == nova::data::Argument(listed_folder) && Key("action_removed") == 0)
        .order_by("date", false)
        .batch_size(20);
  }

  // The sync of the Inbox's 2,000 generated threads started on a store that holds none of them
  // (an ordinary refresh whose boundary lies a day back, so it reads every page); the flag
  // drops when the sync has finished.
  std::shared_ptr<std::atomic<bool>> start_sync() {
    stack->perform_sync([&](nova::data::Transaction& t) {
      for (const VLMMessage& message : VLMMessage::fetch(t, VLMMessage::request())) t.delete_object(message.object());
      for (const VLMThread& thread : VLMThread::fetch(t, VLMThread::request().where(Key("gmailThreadId") != nullptr)))
        t.delete_object(thread.object());
    });
    if (!generated) {
      client->control("POST", "/_fake/accounts/" + mail + "/generate",
                      {{"threads", synced_threads}, {"labels", {"INBOX", "UNREAD"}}, {"span_seconds", 6 * 3600}});
      generated = true;
    }
    auto shadow = stack->perform_read([&](nova::data::Transaction& t) {
      return VLMFolderShadow::make(VLMFolder::fetch_one(t, VLMFolder::request().where(Key("gmailLabelId") == "INBOX")));
    });
    shadow->max_message_date = nova::data::now_date();
    auto running = std::make_shared<std::atomic<bool>>(true);
    auto op = std::make_shared<VLMListSyncThreadOperation>();
    op->folder_shadow = shadow;
    op->set_end_block([running](VLMBaseOperation&) { running->store(false); });
    queue.add_operation(op);
    return running;
  }
};

SyncFixture& sync_fixture() {
  static SyncFixture f;
  return f;
}

template <class Commit, class Undo>
void measure_sync(benchmark::State& state, Commit commit, Undo undo) {
  SyncFixture& f = sync_fixture();
  auto monitor = nova::data::ListMonitor::make(f.stack, f.request());
  MonitorDelivery delivery;
  monitor->add_observer(&delivery);
  std::shared_ptr<std::atomic<bool>> running = state.range(0) ? f.start_sync() : nullptr;
  std::vector<double> times;
  int during_sync = 0;
  for (auto _ : state) {
    auto done = commit(f);
    const double seconds = delivery.time_next();
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    during_sync += running && running->load();
    undo(f, done);
    delivery.wait();
  }
  f.queue.wait_until_all_operations_are_finished();
  monitor->remove_observer(&delivery);
  state.counters["rows"] = static_cast<double>(monitor->count());
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
    state.counters["slowest_us"] = times.back() * 1e6;
  }
  state.counters["iterations_during_sync"] = during_sync;
  state.counters["synced_messages"] = static_cast<double>(
      f.stack->perform_read([](nova::data::Transaction& t) { return t.count(VLMMessage::request()); }));
}

void BM_SyncOneRowEdit(benchmark::State& state) {
  measure_sync(
      state,
      [](SyncFixture& f) {
        const nova::data::ObjectId id = f.rows[f.random() % f.rows.size()];
        f.stack->perform_sync([&](nova::data::Transaction& t) {
          VLMThreadSort(t.object(id)).set_date(nova::data::Date(std::chrono::seconds(f.random() % listed_rows) +
                                                                std::chrono::microseconds(1)));
        });
        return 0;
      },
      [](SyncFixture& f, int) {
        // Another edit, so every timed commit has its untimed twin and the list stays as long.
        const nova::data::ObjectId id = f.rows[f.random() % f.rows.size()];
        f.stack->perform_sync([&](nova::data::Transaction& t) {
          VLMThreadSort(t.object(id)).set_date(nova::data::Date(std::chrono::seconds(f.random() % listed_rows)));
        });
      });
}
BENCHMARK(BM_SyncOneRowEdit)->Arg(0)->Arg(1)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SyncHundredRowInsert(benchmark::State& state) {
  measure_sync(
      state,
      [](SyncFixture& f) {
        return f.stack->perform_sync([&](nova::data::Transaction& t) {
          std::vector<nova::data::ObjectId> added;
          for (int i = 0; i < 100; ++i) added.push_back(f.make_row(t, static_cast<std::int64_t>(f.random() % listed_rows)));
          return added;
        });
      },
      [](SyncFixture& f, const std::vector<nova::data::ObjectId>& added) {
        f.stack->perform_sync([&](nova::data::Transaction& t) {
          for (const nova::data::ObjectId& id : added) {
            const VLMThreadSort row(t.object(id));
            const VLMThread thread = row.thread();
            t.delete_object(row.object());
            if (thread) t.delete_object(thread.object());
          }
        });
      });
}
BENCHMARK(BM_SyncHundredRowInsert)->Arg(0)->Arg(1)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
