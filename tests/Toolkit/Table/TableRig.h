// A table on a stand-in host with a delegate that serves a number of rows from the reuse pool and
// notes what it hears. Rows count how often they were set up and re-rendered.
#pragma once

#include "support/LayerRig.h"

#include "Toolkit/Table/OVLTableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace nova::test {

class CountingRowView : public OVLRowView {
 public:
  int setups = 0;
  int reloads = 0;
  void setup_row() override {
    OVLRowView::setup_row();
    ++setups;
  }
  void reload_content() override {
    OVLRowView::reload_content();
    ++reloads;
  }
};

// A host whose window delivers a given event.
class CurrentEventHost : public FakeLayerHost {
 public:
  const nova::layer::InputEvent* current = nullptr;
  const nova::layer::InputEvent* current_event() const override { return current; }
};

class VectorTableDelegate : public OVLTableViewProtocol {
 public:
  std::int64_t rows = 0;
  std::set<std::int64_t> refused;
  // "press r", "change r selected by_user", "all r,r,…", "layout n".
  std::vector<std::string> heard;
  int built = 0;

  std::int64_t number_of_rows(OVLTableView&) override { return rows; }
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override {
    auto view = table.get_unused_row(row);
    view->set_object(row);
    return view;
  }
  std::shared_ptr<OVLRowView> new_row_view(OVLTableView&) override {
    ++built;
    return OVLView::make<CountingRowView>();
  }
  void did_press_row(OVLTableView&, std::int64_t row, const OVLEvent*) override {
    heard.push_back("press " + std::to_string(row));
  }
  void did_change_selection(OVLTableView&, std::int64_t row, bool selected, bool by_user) override {
    heard.push_back("change " + std::to_string(row) + " " + std::to_string(selected) + " " + std::to_string(by_user));
  }
  void did_select_all(OVLTableView&, const std::vector<std::int64_t>& all, bool, bool) override {
    std::string text = "all ";
    for (std::size_t i = 0; i < all.size(); ++i) text += (i ? "," : "") + std::to_string(all[i]);
    heard.push_back(text);
  }
  bool should_select_row(OVLTableView&, std::int64_t row, bool) override { return !refused.contains(row); }
  void did_layout_rows(OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>& laid_out) override {
    heard.push_back("layout " + std::to_string(laid_out.size()));
  }
};

class TableRig : public LayerRig {
 public:
  // A table of `width` × `height` with rows of `row_height`, not yet loaded.
  void make_table(double width, double height, double row_height, std::int64_t rows) {
    table = OVLView::make<OVLTableView>();
    table->nsview = event_host;
    table->row_height = row_height;
    table->set_frame({0, 0, width, height});
    table->table_delegatex = delegate;
    delegate->rows = rows;
    root->add_sublayer(table);
  }
  // Moves the content at once, as a scroll does (the table lays out on the report).
  void scroll_to(double y) { table->scroll_view->scroll_to_point(scroll_source::code, false, 0, y); }
  double offset() const { return table->scroll_view->scroll_origin().y; }

  // The rows of the placed layers, ascending.
  std::vector<std::int64_t> placed_rows() const {
    std::vector<std::int64_t> rows;
    for (const auto& view : table->row_views) rows.push_back(view->row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // The layers in the band: row_views without the pool.
  std::vector<std::int64_t> band_rows() const {
    std::vector<std::int64_t> rows;
    for (const auto& view : table->row_views) {
      if (std::find(table->unused_row_views.begin(), table->unused_row_views.end(), view) ==
          table->unused_row_views.end()) {
        rows.push_back(view->row());
      }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::shared_ptr<CountingRowView> layer_of(std::int64_t row) const {
    for (const auto& view : table->row_views) {
      if (view->row() == row) return std::static_pointer_cast<CountingRowView>(view);
    }
    return nullptr;
  }

  static std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> rows;
    for (std::int64_t i = first; i <= last; ++i) rows.push_back(i);
    return rows;
  }

  std::shared_ptr<CurrentEventHost> event_host = std::make_shared<CurrentEventHost>();
  std::shared_ptr<VectorTableDelegate> delegate = std::make_shared<VectorTableDelegate>();
  std::shared_ptr<OVLTableView> table;
};

}  // namespace nova::test
