// How the General and Advanced panes stack their rows: each row a child controller of the pane,
// its view as wide as the pane and 20 points high, the first one's top 20 points below the
// pane's top and every further one's top `gap` points below the bottom of the row before it.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"

#include <memory>
#include <string>

class VLMPrefLabelCheckBoxViewController;

class VLMPrefPaneRows {
 public:
  explicit VLMPrefPaneRows(VLMViewController& pane) : pane_(pane) {}

  // Adds the row below the last one (its view loads here); returns the row.
  template <class Row>
  std::shared_ptr<Row> add(std::shared_ptr<Row> row, double gap) {
    place(row, gap);
    return row;
  }
  // A check-box row with its texts and key.
  std::shared_ptr<VLMPrefLabelCheckBoxViewController> add_check_box(const char* label, const char* title,
                                                                    const char* key, double gap);

  static constexpr double row_height = 20;
  static constexpr double first_top = 20;

 private:
  void place(const std::shared_ptr<VLMViewController>& row, double gap);

  VLMViewController& pane_;
  Gtk::Widget* last_ = nullptr;
};
