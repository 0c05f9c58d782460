// The message list on a folder of 100,000 sort rows (tests/support/MessageFixture.h, as
// bench_store writes them), in a 380 × 800 list:
// - BM_ListFirstScreen: from the monitor's delivered refetch to the first screen: the list's
//   reload (what the monitor updater runs at the refetch), the table's layout of the visible rows
//   and their overscan, every cell filled with its texts, and the layer layout of the rows;
// - BM_ListRefetch: the refetch itself (the monitor fetching the folder's ids and sort keys);
//   BM_ListRefetchFirstRows: the same as the list has it, its first rows at once;
// - BM_RawSqliteFirstScreen: the same rows with the same joins (thread, message, sender) and
//   texts through one plain SQLite query, for scale.
// Each figure is the median of the iterations' CPU time, repeated five times.
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/MessageList/VLMMessageViewController.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/Layer/Host.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/Transaction.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Setup/VLMStoreStack.h"
#include "Toolkit/Layer/OVLHostView.h"
#include "support/MessageFixture.h"
#include "support/RawSqlite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace nova::bench;
using namespace nova::test;

constexpr int row_total = 100'000;
constexpr double list_width = 380;
constexpr double list_height = 800;

fs::path list_bench_folder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("nova-bench-list-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

class BenchHost : public nova::layer::Host {
 public:
  bool is_mapped() const override { return true; }
  std::optional<double> window_scale() const override { return 1.0; }
  bool dark_appearance() const override { return false; }
  bool in_live_resize() const override { return false; }
  void animations_started() override {}
  void needs_display() override {}
};

class NoListActions : public VLMMessageListActions {
 public:
  void run_action(VLMActionCommand) override {}
  void edit_draft(const VLMShadowRef<VLMMessage>&) override {}
};

class BenchPreferences : public VLMPreferenceData {
 public:
  std::optional<VLMPreferenceValue> get_value(const std::string& key) override {
    if (key == "pref_show_icons") return VLMPreferenceValue(std::int64_t{1});
    return std::nullopt;
  }
};

struct ListBench {
  Store store;
  std::unique_ptr<nova::UserDefaults> defaults;
  BenchPreferences preferences;
  nova::NotificationCenter center;
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<BenchHost> host = std::make_shared<BenchHost>();
  std::shared_ptr<nova::layer::Layer> root = nova::layer::Layer::create();
  std::shared_ptr<VLMMessageViewController> list;
};

ListBench& list_bench() {
  static ListBench* bench = [] {
    auto* b = new ListBench;
    nova::data::StoreKey key;
    key.fill(3);
    b->store = make_fixture_account(vlm_open_store_stack(list_bench_folder() / "list.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key)));
    for (int first = 0; first < row_total; first += 1000) insert_with_engine(b->store, first, 1000);
    nova::data::Stack::set_default_stack(b->store.stack);
    b->defaults = std::make_unique<nova::UserDefaults>(list_bench_folder() / "defaults.ini");
    b->manager = std::make_shared<VLMAccountManager>(*b->defaults);
    VLMMessageListServices services;
    services.account_manager = b->manager;
    services.preferences = &b->preferences;
    services.actions = std::make_shared<NoListActions>();
    services.notifications = &b->center;
    services.stack = b->store.stack;
    services.cell_icon = [](const std::optional<VLMIconSender>&, std::shared_ptr<VLMIconCell>) {};
    services.refresh_icon = [](const std::optional<VLMIconSender>&, bool, bool, std::function<void()> done) { done(); };
    services.listen = [](const std::shared_ptr<VLMMessageViewController>&) {};
    b->list = std::make_shared<VLMMessageViewController>(services);
    b->root->set_host(b->host);
    b->root->set_frame({0, 0, list_width, list_height});
    b->list->my_host_layer = OVLView::make<OVLHostView>();
    b->list->my_host_layer->nsview = b->host;
    b->list->my_host_layer->set_frame({0, 0, list_width, list_height});
    b->root->add_sublayer(b->list->my_host_layer);
    b->list->build_layers();
    b->list->start_list();
    const VLMFolderRef inbox = b->store.stack->perform_read(
        [&](nova::data::Transaction& t) { return VLMFolderRef(VLMFolder(t.object(b->store.inbox))); });
    b->manager->select_folder(inbox, false);
    nova::layer::Transaction::flush();
    nova::drain_main_queue();
    // The list reads its first rows at once and the rest a moment later.
    nova::run_main_until([&] { return b->list->monitor() && b->list->monitor()->complete(); }, std::chrono::seconds(30));
    if (b->list->table_view()->number_of_rows != row_total) {
      std::fprintf(stderr, "the list shows %lld rows\n", static_cast<long long>(b->list->table_view()->number_of_rows));
      std::abort();
    }
    return b;
  }();
  return *bench;
}

// The cells of the laid-out rows whose subject is filled.
int filled_cells(VLMMessageViewController& list) {
  int filled = 0;
  for (const auto& row : list.table_view()->row_views) {
    auto cell = std::dynamic_pointer_cast<OVLMessageTableCellView>(row->cell_view);
    if (cell && cell->look && !cell->subject_label->text().value_or("").empty()) ++filled;
  }
  return filled;
}

void BM_ListFirstScreen(benchmark::State& state) {
  ListBench& b = list_bench();
  for (auto _ : state) {
    b.list->reload_list();
    nova::layer::Transaction::flush();
  }
  state.counters["rows_laid_out"] = static_cast<double>(b.list->table_view()->row_views.size());
  state.counters["cells_filled"] = filled_cells(*b.list);
  nova::drain_main_queue();
}

void BM_ListRefetch(benchmark::State& state) {
  ListBench& b = list_bench();
  auto monitor = nova::data::ListMonitor::make(b.store.stack, b.list->list_request());
  for (auto _ : state) monitor->set_request(b.list->list_request());
  state.counters["rows"] = static_cast<double>(monitor->count());
}

// The refetch as the list has it: the first rows at once (the rest follows after a moment).
void BM_ListRefetchFirstRows(benchmark::State& state) {
  ListBench& b = list_bench();
  auto monitor = nova::data::ListMonitor::make(b.store.stack, b.list->list_request(), VLMMessageViewController::first_rows,
                                               VLMMessageViewController::rest_after);
  for (auto _ : state) monitor->set_request(b.list->list_request());
  state.counters["rows"] = static_cast<double>(monitor->count());
}

void BM_RawSqliteFirstScreen(benchmark::State& state) {
  ListBench& b = list_bench();
  const auto rows = static_cast<int>(b.list->table_view()->row_views.size());
  sqlite3* db = nullptr;
  sqlite3_open_v2((list_bench_folder() / "list.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = prepare(
      db,
      "SELECT r.id, r.day, m.subject, m.snippet, m.date, m.unread, m.starred, m.attachmentExternalCount, a.mail, "
      "a.fullName, t.id FROM VLMThreadSort r JOIN VLMThread t ON t.id = r.thread JOIN VLMMessage m ON m.id = r.message "
      "LEFT JOIN VLMAddress a ON a.id = m.\"from\" WHERE r.folder = ? AND coalesce(r.action_removed, 0) = 0 AND "
      "coalesce(t.is_thread_trash, 0) = 0 AND coalesce(t.is_thread_spam, 0) = 0 AND coalesce(m.trash, 0) = 0 AND "
      "coalesce(m.spam, 0) = 0 ORDER BY r.date DESC LIMIT ?");
  std::size_t chars = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(b.store.inbox.row));
    sqlite3_bind_int(stmt, 2, rows);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int column : {2, 3, 8, 9}) {
        if (const unsigned char* text = sqlite3_column_text(stmt, column)) chars += std::string_view(reinterpret_cast<const char*>(text)).size();
      }
    }
    sqlite3_reset(stmt);
  }
  benchmark::DoNotOptimize(chars);
  state.counters["rows"] = rows;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

double median_of(const std::vector<double>& v) {
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

BENCHMARK(BM_ListFirstScreen)->Repetitions(5)->ComputeStatistics("med", median_of)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRefetch)->Repetitions(5)->ComputeStatistics("med", median_of)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListRefetchFirstRows)->Repetitions(5)->ComputeStatistics("med", median_of)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSqliteFirstScreen)->Repetitions(5)->ComputeStatistics("med", median_of)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
