// Scrolling a long layer table: 100,000 rows of 60 points in a 380 × 800 table, moved end to end
// in 12-point steps. Each step counts the table's layout after the scroll plus the snapshot of
// the visible tree that the host would draw; the figures are per-step medians. The baseline moves
// the same number of row layers by hand in a plain scrolled layer and snapshots that.
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Layer/Gtk/LayerRenderer.h"
#include "Platform/Layer/Layer.h"
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Table/OVLTableView.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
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

BENCHMARK(BM_TableScrollEndToEnd)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_HandMovedLayersEndToEnd)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  // Render node types are registered on first use of one of them; no display is needed.
  g_type_ensure(GSK_TYPE_COLOR_NODE);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
