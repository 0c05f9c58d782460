// Scrolling a long layer table: 100,000 rows of 60 points in a 380 × 800 table, moved end to end
// in 12-point steps. Each step counts the table's layout after the scroll plus the snapshot of
// the visible tree that the host would draw; the figures are per-step medians. The baseline moves
// the same number of row layers by hand in a plain scrolled layer and snapshots that.
//
// bench_table_changes: the same table over a list monitor of 100,000 stored rows, scrolled to the
// middle; each iteration commits 50 insertions and 50 deletions spread over the list and times
// the table's main-thread work for it: the immediate stage at did-change, the bookkeeping of the
// change-set operation and the set-up of its animation. The monitor's own delivery of the commit
// (from the end of the commit to its did-change) is timed in the same run.
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Layer/AnimationDriver.h"
#include "Platform/Layer/Gtk/LayerRenderer.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/VLMOVLTableMonitorUpdater.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using nova::layer::Rect;
using nova::layer::Rgba;

constexpr std::int64_t row_count = 100000;
constexpr double row_height = 60;
constexpr double width = 380;
constexpr double height = 800;
constexpr double step = 12;
constexpr double content_height = row_count * row_height;
// The layers a table of this size holds at most: 14 visible rows, 20 on each side, one idle.
constexpr int band_layers = 55;

Rgba stripe(std::int64_t row) { return row % 2 == 0 ? Rgba{1, 1, 1, 1} : Rgba{0.9, 0.9, 0.95, 1}; }

class StripeRow : public OVLRowView {
 public:
  void reload_content() override { set_background_color(stripe(row())); }
};

class Rows : public OVLTableViewProtocol {
 public:
  int built = 0;
  std::int64_t number_of_rows(OVLTableView&) override { return row_count; }
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override {
    return table.get_unused_row(row);
  }
  std::shared_ptr<OVLRowView> new_row_view(OVLTableView&) override {
    ++built;
    return OVLView::make<StripeRow>();
  }
};

// Runs one step and answers its time in microseconds.
template <class Step>
double timed(Step&& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void snapshot(nova::layer::LayerRenderer& renderer, nova::layer::Layer& root) {
  nova::layer::Transaction::flush();
  GtkSnapshot* shot = gtk_snapshot_new();
  renderer.render(shot, root, {0, 0, width, height});
  if (GskRenderNode* node = gtk_snapshot_free_to_node(shot)) gsk_render_node_unref(node);
}

void report(benchmark::State& state, std::vector<double>& steps) {
  std::sort(steps.begin(), steps.end());
  state.counters["median_us"] = steps[steps.size() / 2];
  state.counters["p99_us"] = steps[steps.size() * 99 / 100];
  state.counters["max_us"] = steps.back();
  state.counters["steps"] = static_cast<double>(steps.size());
}

void BM_TableScrollEndToEnd(benchmark::State& state) {
  for (auto _ : state) {
    auto root = nova::layer::Layer::create();
    root->set_frame({0, 0, width, height});
    auto rows = std::make_shared<Rows>();
    auto table = OVLView::make<OVLTableView>();
    table->row_height = row_height;
    table->set_frame({0, 0, width, height});
    table->table_delegatex = rows;
    root->add_sublayer(table);
    table->reload_data();
    nova::layer::LayerRenderer renderer;
    snapshot(renderer, *root);

    std::vector<double> steps;
    std::size_t most_placed = 0;
    const double end = content_height - height;
    for (double y = step;; y += step) {
      const double to = std::min(y, end);
      steps.push_back(timed([&] {
        table->scroll_view->scroll_to_point(scroll_source::code, false, 0, to);
        snapshot(renderer, *root);
      }));
      most_placed = std::max(most_placed, table->row_views.size());
      nova::drain_main_queue();
      if (to >= end) break;
    }
    report(state, steps);
    state.counters["placed_max"] = static_cast<double>(most_placed);
    state.counters["built"] = rows->built;
  }
}

// The same layers without the table: a clipping layer whose bounds origin scrolls a document of
// 55 row layers, the row that leaves the band moved by hand to the row that enters it.
void BM_HandMovedLayersEndToEnd(benchmark::State& state) {
  for (auto _ : state) {
    auto root = nova::layer::Layer::create();
    root->set_frame({0, 0, width, height});
    auto clip = nova::layer::Layer::create();
    clip->set_frame({0, 0, width, height});
    clip->set_masks_to_bounds(true);
    root->add_sublayer(clip);
    auto document = nova::layer::Layer::create();
    document->set_frame({0, 0, width, content_height});
    clip->add_sublayer(document);
    std::vector<std::shared_ptr<nova::layer::Layer>> layers;
    for (int i = 0; i < band_layers; ++i) {
      auto layer = nova::layer::Layer::create();
      layer->set_frame({0, i * row_height, width, row_height});
      layer->set_background_color(stripe(i));
      document->add_sublayer(layer);
      layers.push_back(layer);
    }
    nova::layer::LayerRenderer renderer;
    snapshot(renderer, *root);

    std::vector<double> steps;
    const double end = content_height - height;
    for (double y = step;; y += step) {
      const double to = std::min(y, end);
      steps.push_back(timed([&] {
        nova::layer::ScopedTransaction quiet(true);
        clip->set_bounds({0, to, width, height});
        // The band's first row, 20 above the top; each layer shows the row of its slot.
        const auto first = std::max<std::int64_t>(0, static_cast<std::int64_t>(to / row_height) - 20);
        for (std::int64_t row = first; row < std::min<std::int64_t>(row_count, first + band_layers); ++row) {
          auto& layer = layers[static_cast<std::size_t>(row % band_layers)];
          const double top = static_cast<double>(row) * row_height;
          if (layer->frame().min_y() == top) continue;
          layer->set_frame({0, top, width, row_height});
          layer->set_background_color(stripe(row));
        }
        snapshot(renderer, *root);
      }));
      nova::drain_main_queue();
      if (to >= end) break;
    }
    report(state, steps);
  }
}

// ---- Change sets ------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;
double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

const nova::data::Model& ranked_model() {
  static const nova::data::Model* model = [] {
    auto* m = new nova::data::Model("TableChangesBench");
    m->entity("Item").attribute("rank", nova::data::AttributeType::int64);
    m->index("Item", {"rank"});
    m->finalize();
    return m;
  }();
  return *model;
}

// A table whose bookkeeping and animation set-up are timed.
class TimedTable : public OVLTableView {
 public:
  Clock::duration work{};
  void update_rows(const VLMOVLSingleTableUpdater& set,
                   const std::shared_ptr<VLMOrvellAnimateOperation>& operation) override {
    const auto start = Clock::now();
    OVLTableView::update_rows(set, operation);
    work += Clock::now() - start;
  }
  void animate_rows(const RowList& new_rows, const RowList& deleted_rows, const RowList& slide_out,
                    const std::vector<SwipedRow>& swiped, const RowList& changed_rows,
                    std::function<void()> completion) override {
    const auto start = Clock::now();
    OVLTableView::animate_rows(new_rows, deleted_rows, slide_out, swiped, changed_rows, std::move(completion));
    work += Clock::now() - start;
  }
};

// The immediate stage, timed.
class TimedUpdater : public VLMOVLTableMonitorUpdater {
 public:
  using VLMOVLTableMonitorUpdater::VLMOVLTableMonitorUpdater;
  Clock::duration work{};
  void flush_change_set(const std::shared_ptr<VLMOVLSingleTableUpdater>& set) override {
    const auto start = Clock::now();
    VLMOVLTableMonitorUpdater::flush_change_set(set);
    work += Clock::now() - start;
  }
};

// Rows of the monitor's objects; one list identity.
class MonitorRows : public OVLTableViewProtocol, public VLMOVLTableMonitorUpdaterProtocol {
 public:
  std::shared_ptr<nova::data::ListMonitor> monitor;
  std::int64_t number_of_rows(OVLTableView&) override { return static_cast<std::int64_t>(monitor->count()); }
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override {
    auto view = table.get_unused_row(row);
    view->set_object(monitor->objects()[static_cast<std::size_t>(row)]);
    return view;
  }
  std::shared_ptr<OVLRowView> new_row_view(OVLTableView&) override { return OVLView::make<StripeRow>(); }
  std::optional<std::string> monitor_updater_guid() override { return "bench"; }
};

// Notes when the monitor's did-change arrives (it observes before the updater).
struct DeliveryWatch : nova::data::ListMonitorObserver {
  Clock::time_point delivered{};
  bool done = false;
  void list_did_change(nova::data::ListMonitor&) override {
    delivered = Clock::now();
    done = true;
  }
};

void bench_table_changes(benchmark::State& state) {
  namespace fs = std::filesystem;
  using namespace nova::data;
  const fs::path folder = fs::temp_directory_path() / ("nova-bench-table-changes-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::mt19937 random(7);
  const Entity& item = ranked_model().entity_ref("Item");
  const Attribute& rank = *item.attribute("rank");
  std::vector<double> table_us;
  std::vector<double> delivery_us;
  {
    StackOptions options;
    options.file = folder / "rows.sqlite";
    options.model = &ranked_model();
    auto stack = Stack::open(std::move(options));
    for (std::int64_t start = 0; start < row_count; start += 5000) {
      stack->perform_sync([&](Transaction& t) {
        for (std::int64_t i = start; i < start + 5000; ++i) t.create(item).set_int(rank, i * 1000);
      });
    }
    auto monitor = ListMonitor::make(stack, FetchRequest(item).order_by("rank"));
    DeliveryWatch watch;
    monitor->add_observer(&watch);
    auto rows = std::make_shared<MonitorRows>();
    rows->monitor = monitor;
    auto root = nova::layer::Layer::create();
    root->set_frame({0, 0, width, height});
    auto table = OVLView::make<TimedTable>();
    table->row_height = row_height;
    table->set_frame({0, 0, width, height});
    table->table_delegatex = rows;
    root->add_sublayer(table);
    table->reload_data();
    table->scroll_view->scroll_to_point(scroll_source::code, false, 0, content_height / 2);
    nova::layer::Transaction::flush();
    nova::drain_main_queue();
    TimedUpdater updater("none", table, monitor, 0, rows);

    for (auto _ : state) {
      // 50 deletions and 50 insertions, one in each 2,000 rows.
      std::vector<ObjectId> doomed;
      for (std::int64_t k = 0; k < 50; ++k) {
        doomed.push_back(monitor->object_at(static_cast<std::size_t>(k * 2000 + static_cast<std::int64_t>(random() % 2000))));
      }
      const std::int64_t last_rank = monitor->count() * 1000;
      stack->perform_sync([&](Transaction& t) {
        for (const ObjectId& id : doomed) t.delete_object(t.object(id));
        for (std::int64_t k = 0; k < 50; ++k) {
          t.create(item).set_int(rank, k * (last_rank / 50) + static_cast<std::int64_t>(random() % 1000) + 1);
        }
      });
      const auto committed = Clock::now();
      updater.work = {};
      table->work = {};
      while (!watch.done) nova::drain_main_queue();
      watch.done = false;
      // The operation's bookkeeping and the animation's set-up run on the main queue; the
      // animation of a tree without a host ends at the driver's next step.
      for (int turn = 0; turn < 1000 && nova::OperationQueue::main().operation_count() > 0; ++turn) {
        nova::drain_main_queue();
        nova::layer::AnimationDriver::shared().step();
      }
      nova::drain_main_queue();
      const double immediate = micros(updater.work);
      table_us.push_back(immediate + micros(table->work));
      delivery_us.push_back(micros(watch.delivered - committed) - immediate);
    }
    monitor->remove_observer(&watch);
    state.counters["rows"] = static_cast<double>(monitor->count());
    state.counters["placed"] = static_cast<double>(table->row_views.size());
  }
  fs::remove_all(folder);
  std::sort(table_us.begin(), table_us.end());
  std::sort(delivery_us.begin(), delivery_us.end());
  const double table_median = table_us[table_us.size() / 2];
  const double delivery_median = delivery_us[delivery_us.size() / 2];
  state.counters["table_median_us"] = table_median;
  state.counters["table_max_us"] = table_us.back();
  state.counters["delivery_median_us"] = delivery_median;
  state.counters["table_to_delivery"] = table_median / delivery_median;
}

BENCHMARK(BM_TableScrollEndToEnd)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_HandMovedLayersEndToEnd)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(bench_table_changes)->Iterations(41)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Render node types are registered on first use of one of them; no display is needed.
  g_type_ensure(GSK_TYPE_COLOR_NODE);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
